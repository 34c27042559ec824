// The progress arithmetic of one run. The worker scales it before its first
// progress message; the window advances it while it handles each message and
// paints from it, so every value is shared by the two threads.
#pragma once

#include <atomic>
#include <cstdint>

class CRunProgress {
 public:
  // One step per file and phase, or 15 of 100 per phase when nothing changes.
  void Scale(int changedCount);
  // count := the single-precision sum of count and step, cut toward zero.
  std::int32_t Advance();
  void Reset() { count_ = 0; }

  // The value that fills the bar; 0 (an empty trough) until scaled.
  std::int32_t range() const { return range_; }
  std::int32_t count() const { return count_; }

 private:
  std::atomic<std::int32_t> range_{0};
  std::atomic<float> step_{0};
  std::atomic<std::int32_t> count_{0};
};
