#include <windows.h>
// windows.h maps these names onto its own A/W functions.
#undef DeleteFile

#include "platform/file_system.h"

#include "platform/path_separator.h"
#include "platform/win32/busy_retry.h"
#include "platform/win32/long_path.h"

namespace platform {
namespace {

DWORD Attributes(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(LongPath(path).c_str());
}

// A link to a folder is a reparse point, not a folder, as lstat sees it.
bool IsPlainFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool PathExists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::wstring& path) { return IsPlainFolder(Attributes(path)); }

bool IsReadable(const std::wstring& path) {
  if (path.empty()) return false;
  HANDLE h = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool DeleteFile(const std::wstring& path) {
  if (DeleteFileW(LongPath(path).c_str())) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = Attributes(path);
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  if (SetFileAttributesW(LongPath(path).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) && DeleteFileW(LongPath(path).c_str()))
    return true;
  const DWORD failed = GetLastError();
  SetFileAttributesW(LongPath(path).c_str(), attributes);  // still there: as it was
  SetLastError(failed);
  return false;
}

bool DeleteAtRestart(const std::wstring& path) {
  return MoveFileExW(LongPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool RemoveFolder(const std::wstring& path) { return RemoveDirectoryW(LongPath(path).c_str()); }

bool CreateFolder(const std::wstring& path) { return !path.empty() && CreateDirectoryW(LongPath(path).c_str(), nullptr); }

bool CreateFolderChain(const std::wstring& path) {
  if (path.empty()) return false;
  // Every prefix ending before a separator; those that exist or name a drive
  // or a share fail harmlessly.
  for (std::size_t pos = 1; pos < path.size(); ++pos)
    if (IsPathSeparator(path[pos]) && !IsPathSeparator(path[pos - 1]))
      CreateDirectoryW(LongPath(path.substr(0, pos)).c_str(), nullptr);
  CreateDirectoryW(LongPath(path).c_str(), nullptr);
  return IsDirectory(path);
}

// Written through: the move is on disk when the call returns. Windows refuses
// to replace a read-only file (a package may carry the attribute), so it goes
// first; a file that a scanner holds for a moment is tried again.
bool RenameFile(const std::wstring& from, const std::wstring& to) {
  if (!IsPlainFolder(Attributes(to))) MakeWritable(to);
  const DWORD result = RetryWhileBusy([&] {
    return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? DWORD{ERROR_SUCCESS}
               : GetLastError();
  });
  SetLastError(result);
  return result == ERROR_SUCCESS;
}

bool SyncFile(const std::wstring& path) {
  HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file);
  CloseHandle(file);
  return flushed;
}

// Renames and deletions are written through when they are made (RenameFile),
// so a folder holds nothing more to flush.
bool SyncFolder(const std::wstring& path) { return IsDirectory(path); }

std::optional<std::uint64_t> FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool MakeWritable(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  return SetFileAttributesW(LongPath(path).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

bool MakeReadOnly(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) return true;
  return SetFileAttributesW(LongPath(path).c_str(), (attributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_READONLY);
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  std::wstring pattern = path;
  if (!IsPathSeparator(pattern.back())) pattern += kPathSeparator;
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<FolderEntry> entries;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.isDirectory = IsPlainFolder(found.dwFileAttributes);
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      entry.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  if (!complete) return std::nullopt;
  return entries;
}

std::optional<std::wstring> CreateTemporaryFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  // A name taken already (by another process) is passed over.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring folder = std::wstring(base, length) + L"lmupdate-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(GetTickCount64() + attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
  }
  return std::nullopt;
}

std::wstring CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return folder;
}

}  // namespace platform
