/*
 * Gives positioned reads over an open file or a memory block. The state of file_ decides which:
 * while it is open the memory fields are not used, otherwise reads come from memory_. Opening a
 * source closes the former one first. ReadAt does not add start_, so its callers must.
 */
#include "archive/zip_input.h"

#include <cstring>

#include "platform/handle.h"

ZipResult ZipInput::OpenFile(const std::wstring& path) {
  Close();
  file_ = platform::File::Open(path, platform::File::Mode::Read);
  return file_.IsOpen() ? ZipResult::Ok : ZipResult::NoFile;
}

ZipResult ZipInput::OpenHandle(platform::NativeHandle handle) {
  Close();
  platform::File probe = platform::DuplicateHandle(handle);
  if (!probe.IsOpen()) return ZipResult::NoDuplicate;
  if (!probe.IsSeekable()) return ZipResult::SeekFailed;
  std::int64_t position = probe.Tell();
  if (position < 0) return ZipResult::SeekFailed;
  start_ = static_cast<std::uint64_t>(position);
  // Stored only after the checks, so a handle that fails one leaves the input closed.
  file_ = std::move(probe);
  return ZipResult::Ok;
}

void ZipInput::OpenMemory(const void* data, std::uint32_t size) {
  Close();
  memory_ = static_cast<const unsigned char*>(data);
  memorySize_ = data ? size : 0;
}

void ZipInput::Close() {
  file_.Close();
  memory_ = nullptr;
  memorySize_ = 0;
  start_ = 0;
}

bool ZipInput::SizeFromStart(std::uint64_t& size) const {
  if (!file_.IsOpen()) {
    size = memorySize_;
    return true;
  }
  std::int64_t end = file_.Size();
  if (end < 0 || static_cast<std::uint64_t>(end) < start_) return false;
  size = static_cast<std::uint64_t>(end) - start_;
  return true;
}

bool ZipInput::ReadAt(std::uint64_t position, void* buffer, std::size_t length) {
  if (!file_.IsOpen()) {
    // Compared by subtraction, since position + length could wrap: of 100 bytes, position 90
    // allows a length up to 10.
    if (position > memorySize_ || length > memorySize_ - position) return false;
    if (length > 0) std::memcpy(buffer, memory_ + position, length);
    return true;
  }
  if (position > static_cast<std::uint64_t>(INT64_MAX) ||
      !file_.Seek(static_cast<std::int64_t>(position)))
    return false;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    // A read may deliver less than asked, so the loop goes on; 0 means the end of the file came
    // too early.
    long long n = file_.Read(out + done, length - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
