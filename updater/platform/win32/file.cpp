#include "platform/file.h"

#include <windows.h>

#include <utility>

#include "platform/win32/long_path.h"

namespace platform {
namespace {

HANDLE Native(NativeHandle handle) { return static_cast<HANDLE>(handle); }

// ReadFile and WriteFile take at most a DWORD per call.
constexpr std::size_t kMaxChunk = 1u << 30;

bool IsDiskFile(NativeHandle handle) { return handle != kNoHandle && GetFileType(Native(handle)) == FILE_TYPE_DISK; }

bool Basics(NativeHandle handle, FILE_BASIC_INFO& info) {
  return handle != kNoHandle && GetFileInformationByHandleEx(Native(handle), FileBasicInfo, &info, sizeof info);
}

}  // namespace

File File::Open(const std::wstring& path, Mode mode, unsigned permissions) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  // Backup semantics let a folder be opened to describe it, as open(2) can.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  switch (mode) {
    case Mode::Read: access = GENERIC_READ; break;
    case Mode::ReadWrite: break;
    case Mode::CreateTruncate: disposition = CREATE_ALWAYS; break;
    case Mode::CreateNew: disposition = CREATE_NEW; break;
    case Mode::AppendWriteThrough:
      access = GENERIC_READ | FILE_APPEND_DATA;
      disposition = OPEN_ALWAYS;
      flags |= FILE_FLAG_WRITE_THROUGH;
      break;
  }
  if (disposition != OPEN_EXISTING)
    flags |= (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  if (path.empty()) return File();
  // Others may read, write and rename meanwhile, as on POSIX.
  HANDLE h = CreateFileW(LongPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, flags, nullptr);
  return File(h);
}

bool File::IsSeekable() const { return IsDiskFile(handle_); }

long long File::Read(void* buffer, std::size_t size) {
  DWORD n = 0;
  if (ReadFile(Native(handle_), buffer, static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk), &n, nullptr))
    return n;
  // The writer of a pipe has closed it: the end of the data.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

std::size_t File::Write(const void* buffer, std::size_t size) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::size_t chunk = size - done < kMaxChunk ? size - done : kMaxChunk;
    DWORD n = 0;
    if (!WriteFile(Native(handle_), p + done, static_cast<DWORD>(chunk), &n, nullptr) || n == 0) break;
    done += n;
  }
  return done;
}

bool File::Seek(std::int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return offset >= 0 && IsDiskFile(handle_) && SetFilePointerEx(Native(handle_), to, nullptr, FILE_BEGIN);
}

bool File::SeekToEnd() {
  LARGE_INTEGER zero{};
  return IsDiskFile(handle_) && SetFilePointerEx(Native(handle_), zero, nullptr, FILE_END);
}

std::int64_t File::Tell() const {
  LARGE_INTEGER zero{}, at{};
  if (!IsDiskFile(handle_) || !SetFilePointerEx(Native(handle_), zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

std::int64_t File::Size() const {
  FILE_BASIC_INFO basics;
  LARGE_INTEGER size;
  if (!IsDiskFile(handle_) || !Basics(handle_, basics) || (basics.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !GetFileSizeEx(Native(handle_), &size))
    return -1;
  return size.QuadPart;
}

bool File::Sync() { return handle_ != kNoHandle && FlushFileBuffers(Native(handle_)); }

// Windows writes the data out by itself; only FlushFileBuffers waits for it.
void File::StartWriteBack() {}

bool File::SetSize(std::int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  return IsDiskFile(handle_) && SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &end, sizeof end);
}

// Windows knows only the read-only attribute: the owner's write bit maps onto it.
bool File::SetPermissions(unsigned permissions) {
  FILE_BASIC_INFO basics;
  if (!Basics(handle_, basics)) return false;
  DWORD attributes = basics.FileAttributes;
  attributes = (permissions & 0200) ? attributes & ~DWORD{FILE_ATTRIBUTE_READONLY} : attributes | FILE_ATTRIBUTE_READONLY;
  if (attributes == basics.FileAttributes) return true;
  FILE_BASIC_INFO change{};  // times of 0 stay as they are
  change.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(Native(handle_), FileBasicInfo, &change, sizeof change);
}

unsigned File::Permissions() const {
  FILE_BASIC_INFO basics;
  if (!Basics(handle_, basics)) return 0;
  return (basics.FileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
}

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  return CloseHandle(Native(std::exchange(handle_, kNoHandle)));
}

}  // namespace platform
