/*
 * Keeps a running hash and byte count of one transfer. OnBegin starts both afresh and replays the
 * kept part of the file through OnData, the new bytes follow the same way, and Accepts gives the
 * verdict at the end.
 */
#include "engine/package_check.h"

#include <algorithm>
#include <memory>

#include "platform/file.h"

namespace {
constexpr std::size_t kPiece = 256 * 1024;
}

void PackageCheck::OnBegin(std::uint64_t keptBytes) {
  hash_.Reset();
  received_ = 0;
  unreadable_ = false;
  if (keptBytes == 0) return;
  platform::File kept = platform::File::Open(targetPath_, platform::File::Mode::Read);
  auto buffer = std::make_unique<char[]>(kPiece);
  while (received_ < keptBytes && !unreadable_) {
    const long long got = kept.IsOpen() ? kept.Read(buffer.get(), std::min<std::uint64_t>(kPiece, keptBytes - received_)) : -1;
    // A read of 0 means the file is shorter than the kept length; it counts as a failure and also
    // ends the loop.
    unreadable_ = got <= 0;
    if (got > 0) OnData(buffer.get(), static_cast<std::size_t>(got));
  }
}

void PackageCheck::OnData(const char* data, std::size_t size) {
  received_ += size;
  // More than the list gives can never pass: no need to hash it.
  if (received_ <= expected_.size) hash_.Update(data, size);
}

bool PackageCheck::Accepts() {
  return !unreadable_ && received_ == expected_.size && hash_.Finish() == expected_.sha256;
}
