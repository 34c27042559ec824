/*
 * Sizes and moves the progress bar: four changed files make a range of 12 in steps of 1.
 */
#include "shell/run_progress.h"

void CRunProgress::Scale(int changedCount) {
  if (changedCount == 0) {
    range_ = 100;
    step_ = 15.0f;
  } else {
    range_ = 3 * changedCount;
    step_ = 1.0f;
  }
}

std::int32_t CRunProgress::Advance() {
  count_ = static_cast<std::int32_t>(static_cast<float>(count_) + step_);
  return count_;
}
