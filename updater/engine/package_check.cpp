#include "engine/package_check.h"

bool PackageCheck::Add(const char* data, std::size_t size) {
  received_ += size;
  if (received_ > expected_.size) return false;
  hash_.Update(data, size);
  return true;
}

void PackageCheck::Restart() {
  hash_.Reset();
  received_ = 0;
}

bool PackageCheck::Passed() { return received_ == expected_.size && hash_.Finish() == expected_.sha256; }
