/*
 * Reads and sets the metadata of an open file through its handle, so no path is looked up again.
 * Times and sizes arrive as two 32-bit halves and are joined into one 64-bit count, and times are
 * split again on the way back.
 */
#include "platform/file_metadata.h"

#include <windows.h>

namespace platform {
namespace {

// FILETIME counts 100 ns units since 1601 as FileTime does.
FileTime FromFiletime(const FILETIME& t) { return (FileTime{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

FILETIME ToFiletime(FileTime t) {
  return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

}  // namespace

bool DescribeFile(const File& file, FileMetadata& m) {
  BY_HANDLE_FILE_INFORMATION info;
  // Both checks come before the first write to m, so a false result leaves it as it was.
  if (!file.IsOpen() || !GetFileInformationByHandle(static_cast<HANDLE>(file.handle()), &info)) return false;
  m.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  m.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  m.ownerExecute = false;  // no such attribute: whether it runs shows in its header
  m.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  m.accessTime = FromFiletime(info.ftLastAccessTime);
  m.modificationTime = FromFiletime(info.ftLastWriteTime);
  m.creationTime = FromFiletime(info.ftCreationTime);
  return true;
}

bool SetFileTimes(const File& file, FileTime accessTime, FileTime modificationTime) {
  if (!file.IsOpen()) return false;
  const FILETIME access = ToFiletime(accessTime), modification = ToFiletime(modificationTime);
  // A time of 0 is passed as null, which leaves that time on the file unchanged. The creation time
  // is not touched.
  return SetFileTime(static_cast<HANDLE>(file.handle()), nullptr, accessTime ? &access : nullptr,
                     modificationTime ? &modification : nullptr);
}

}  // namespace platform
