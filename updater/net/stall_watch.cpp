#include "net/stall_watch.h"

namespace {
// Samples per window: the window looked back at is this much longer at most.
constexpr int kSamplesPerWindow = 16;
}  // namespace

StallWatch::StallWatch(std::chrono::milliseconds window, std::uint64_t floorBytesPerSecond)
    : window_(window),
      floorBytes_(floorBytesPerSecond * static_cast<std::uint64_t>(window.count()) / 1000) {}

void StallWatch::Start(Clock::time_point now) {
  total_ = 0;
  samples_.clear();
  samples_.emplace_back(now, 0);
}

void StallWatch::Add(std::uint64_t bytes, Clock::time_point now) {
  total_ += bytes;
  Sample(now);
}

void StallWatch::Sample(Clock::time_point now) {
  if (now - samples_.back().first >= window_ / kSamplesPerWindow) samples_.emplace_back(now, total_);
  // The newest sample at least one window old is the one to compare with.
  while (samples_.size() > 1 && now - samples_[1].first >= window_) samples_.pop_front();
}

bool StallWatch::Stalled(Clock::time_point now) {
  Sample(now);
  const auto& [then, bytesThen] = samples_.front();
  return now - then >= window_ && total_ - bytesThen < std::max<std::uint64_t>(floorBytes_, 1);
}
