/*
 * Carries out File's operations on one owned POSIX descriptor. Open turns a mode into open flags,
 * and the other methods hand the descriptor to system calls and report failure through their
 * return values.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/text_convert.h"

namespace platform {

File File::Open(const std::wstring& path, Mode mode, unsigned permissions) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case Mode::AppendWriteThrough: flags |= O_RDWR | O_CREAT | O_APPEND | O_DSYNC; break;
  }
  if (path.empty()) return File();
  int fd;
  do {
    fd = ::open(WideToUtf8(path).c_str(), flags, permissions);
  } while (fd < 0 && errno == EINTR);
  return File(fd);
}

bool File::IsSeekable() const {
  struct stat st;
  return handle_ >= 0 && fstat(handle_, &st) == 0 && S_ISREG(st.st_mode);
}

long long File::Read(void* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(handle_, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

std::size_t File::Write(const void* buffer, std::size_t size) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(handle_, p + done, size - done);
    // A signal before any byte was written is no error, so the same remainder is tried again.
    // After a short write, say 4 of 10 bytes, the loop goes on with the 6 from p + 4.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool File::Seek(std::int64_t offset) { return ::lseek(handle_, offset, SEEK_SET) == offset; }

bool File::SeekToEnd() { return ::lseek(handle_, 0, SEEK_END) >= 0; }

std::int64_t File::Tell() const { return ::lseek(handle_, 0, SEEK_CUR); }

std::int64_t File::Size() const {
  struct stat st;
  if (handle_ < 0 || fstat(handle_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool File::Sync() { return handle_ >= 0 && ::fsync(handle_) == 0; }

void File::StartWriteBack() {
  // A length of 0 means up to the end of the file. This neither waits nor writes metadata, so Sync
  // is still needed for durability.
  if (handle_ >= 0) ::sync_file_range(handle_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool File::SetSize(std::int64_t size) { return handle_ >= 0 && ::ftruncate(handle_, size) == 0; }

bool File::SetPermissions(unsigned permissions) {
  return handle_ >= 0 && ::fchmod(handle_, permissions) == 0;
}

unsigned File::Permissions() const {
  struct stat st;
  if (handle_ < 0 || fstat(handle_, &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool File::Close() {
  if (handle_ < 0) return true;
  // The handle is cleared before the result is known, so a second Close, such as the destructor's,
  // cannot hit a reused descriptor number.
  int r = ::close(std::exchange(handle_, kNoHandle));
  // Linux has already released the descriptor on EINTR, so the call is not repeated.
  return r == 0 || errno == EINTR;
}

}  // namespace platform
