/*
 * Gives a ZIP writer one set of write, seek and close calls over either a file or a block of
 * memory. CreateFile, UseHandle or UseMemory picks the destination; Write and Seek then test for
 * an open file first and for memory second. An empty ownBlock_ marks the memory as the caller's,
 * which sets the limit on growth.
 */
#include "archive/zip_output.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/handle.h"

ZipResult ZipOutput::CreateFile(const std::wstring& path) {
  file_ = platform::File::Open(path, platform::File::Mode::CreateTruncate);
  if (!file_.IsOpen()) return ZipResult::NoFile;
  seekable_ = true;
  start_ = 0;
  return ZipResult::Ok;
}

ZipResult ZipOutput::UseHandle(platform::NativeHandle handle) {
  file_ = platform::DuplicateHandle(handle);
  if (!file_.IsOpen()) return ZipResult::NoDuplicate;
  seekable_ = file_.IsSeekable();
  std::int64_t position = seekable_ ? file_.Tell() : 0;
  // A handle that arrives at offset 500 makes start_ 500, so Seek(20) goes to file offset 520.
  start_ = position > 0 ? static_cast<std::uint64_t>(position) : 0;
  return ZipResult::Ok;
}

ZipResult ZipOutput::UseMemory(void* block, std::uint32_t size) {
  if (size == 0) return ZipResult::BadMemSize;
  if (block) {
    memory_ = static_cast<unsigned char*>(block);
  } else {
    try {
      ownBlock_.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return ZipResult::NoAlloc;
    }
    memory_ = ownBlock_.data();
  }
  capacity_ = size;
  position_ = 0;
  seekable_ = true;
  start_ = 0;
  return ZipResult::Ok;
}

bool ZipOutput::Close() {
  bool ok = file_.Close();
  memory_ = nullptr;
  ownBlock_ = std::vector<unsigned char>();
  capacity_ = position_ = 0;
  return ok;
}

std::size_t ZipOutput::Write(const void* data, std::size_t length) {
  if (file_.IsOpen()) return file_.Write(data, length);
  if (!memory_) return 0;
  if (position_ + length > capacity_) {
    // A caller's block never grows: what does not fit is not written.
    if (ownBlock_.empty()) return 0;
    // Doubling spares a run of small writes from copying the block each time. With capacity 100
    // and position 90, writing 30 bytes grows it to 200, and writing 500 grows it to 590.
    std::uint64_t grown = std::max<std::uint64_t>(2 * capacity_, position_ + length);
    try {
      ownBlock_.resize(static_cast<std::size_t>(grown));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    // Resizing can move the bytes, so the pointer has to be taken again.
    memory_ = ownBlock_.data();
    capacity_ = grown;
  }
  if (length > 0) std::memcpy(memory_ + position_, data, length);
  position_ += length;
  return length;
}

ZipResult ZipOutput::Seek(std::uint64_t position) {
  if (file_.IsOpen())
    return file_.Seek(static_cast<std::int64_t>(start_ + position)) ? ZipResult::Ok : ZipResult::SeekFailed;
  if (!memory_) return ZipResult::SeekFailed;
  if (position > capacity_) return ZipResult::BadMemSize;
  position_ = position;
  return ZipResult::Ok;
}
