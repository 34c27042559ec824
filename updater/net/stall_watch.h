// When a transfer counts as stalled, the same on every client: once it has
// run for a whole window, fewer bytes than the floor times the window arrived
// within the last window (nothing at all, or a trickle).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  StallWatch(std::chrono::milliseconds window, std::uint64_t floorBytesPerSecond);

  void Start(Clock::time_point now);
  void Add(std::uint64_t bytes, Clock::time_point now);
  bool Stalled(Clock::time_point now);
  std::chrono::milliseconds window() const { return window_; }

 private:
  void Sample(Clock::time_point now);

  std::chrono::milliseconds window_;
  std::uint64_t floorBytes_;  // within one window
  std::uint64_t total_ = 0;
  // (time, bytes so far), a few per window: enough to look one window back.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};
