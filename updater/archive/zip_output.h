// Where the writer's bytes go: a file it created, a duplicate of a caller's
// handle, or memory (a caller's block, which never grows, or a block of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_result.h"
#include "platform/file.h"

class ZipOutput {
 public:
  ZipResult CreateFile(const std::wstring& path);
  ZipResult UseHandle(platform::NativeHandle handle);
  // `block` null: the output obtains `size` bytes itself and grows as needed.
  ZipResult UseMemory(void* block, std::uint32_t size);
  // False when the close reported an error.
  bool Close();

  bool IsOpen() const { return file_.IsOpen() || memory_; }
  bool seekable() const { return seekable_; }
  std::uint64_t start() const { return start_; }
  // Bytes written, fewer than `length` on a failure.
  std::size_t Write(const void* data, std::size_t length);
  // To a position counted from the start: Ok, SeekFailed or BadMemSize.
  ZipResult Seek(std::uint64_t position);

 private:
  platform::File file_;
  unsigned char* memory_ = nullptr;
  std::vector<unsigned char> ownBlock_;
  std::uint64_t capacity_ = 0;
  std::uint64_t position_ = 0;
  bool seekable_ = false;
  std::uint64_t start_ = 0;
};
