// Where the reader's bytes come from: a file it opened, a duplicate of a
// caller's handle, or a caller's memory block read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/zip_result.h"
#include "platform/file.h"

class ZipInput {
 public:
  ZipResult OpenFile(const std::wstring& path);
  // The archive starts at the handle's present position.
  ZipResult OpenHandle(platform::NativeHandle handle);
  void OpenMemory(const void* data, std::uint32_t size);
  void Close();

  // Where the archive starts in the source (the handle's position at Open).
  std::uint64_t start() const { return start_; }
  // Bytes from the start to the end of the source; false when unknown.
  bool SizeFromStart(std::uint64_t& size) const;
  // Reads exactly `length` bytes at an absolute position; false on a failed
  // seek or a short read.
  bool ReadAt(std::uint64_t position, void* buffer, std::size_t length);

 private:
  platform::File file_;
  const unsigned char* memory_ = nullptr;
  std::uint64_t memorySize_ = 0;
  std::uint64_t start_ = 0;
};
