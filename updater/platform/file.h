// An open file: the seam through which the updater reads and writes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/native_handle.h"

namespace platform {

class File {
 public:
  enum class Mode {
    Read,            // existing file, read only
    ReadWrite,       // existing file, not truncated
    CreateTruncate,  // created or truncated, read and write ("wb+")
    CreateNew,       // created, fails when the name exists
    // Created when missing, never truncated; every write is appended and has
    // reached the disk, with the file's size, when it returns.
    AppendWriteThrough,
  };

  File() = default;
  explicit File(NativeHandle handle) : handle_(handle) {}
  ~File() { Close(); }
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // `permissions` applies to files this call creates.
  static File Open(const std::wstring& path, Mode mode, unsigned permissions = 0644);

  bool IsOpen() const { return handle_ != kNoHandle; }
  NativeHandle handle() const { return handle_; }
  bool IsSeekable() const;

  // Bytes read, 0 at the end, -1 on error; interrupted calls are retried.
  long long Read(void* buffer, std::size_t size);
  // Writes everything; returns the bytes written, fewer only on an error.
  std::size_t Write(const void* buffer, std::size_t size);
  bool Seek(std::int64_t offset);  // from the start
  bool SeekToEnd();
  std::int64_t Tell() const;
  std::int64_t Size() const;  // -1 when unknown
  bool Sync();                // data on disk
  // Has the system begin writing the data out without waiting, so that a
  // later Sync finds little left to do; nothing where it has no such call.
  void StartWriteBack();
  bool SetSize(std::int64_t size);  // cut off or extended with zeros
  bool SetPermissions(unsigned permissions);
  unsigned Permissions() const;
  bool Close();  // false when the close reports a delayed write error

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace platform
