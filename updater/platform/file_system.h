// Thin file-system helpers: no policy, just the calls the updater needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A file or a folder (or anything else) stands at `path`. Links are not followed.
bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
bool IsReadable(const std::wstring& path);
// A read-only file of our own is deleted too (its attribute cleared first).
bool DeleteFile(const std::wstring& path);
// Has the system delete the file when it next starts, for one still in use;
// false where it cannot (no such service, or no right to ask).
bool DeleteAtRestart(const std::wstring& path);
bool RemoveFolder(const std::wstring& path);  // empty folders only
// One folder whose parent exists; false when it was not created (it may exist).
bool CreateFolder(const std::wstring& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderChain(const std::wstring& path);
// Replaces `to` when it exists.
bool RenameFile(const std::wstring& from, const std::wstring& to);
// The file's data reaches the disk (before it is renamed onto a final name).
bool SyncFile(const std::wstring& path);
// The folder's entries reach the disk: the renames and deletions made in it last.
bool SyncFolder(const std::wstring& path);
std::optional<std::uint64_t> FileSize(const std::wstring& path);
// The whole content of a file of at most `maxBytes`; nothing when it cannot
// be read or is larger.
std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t maxBytes);
// A new, empty folder of the process's own in the temporary folder.
std::optional<std::wstring> CreateTemporaryFolder();
// Gives the owner write permission (the read-only attribute cleared).
bool MakeWritable(const std::wstring& path);
// Takes write permission away from everyone (the read-only attribute set).
bool MakeReadOnly(const std::wstring& path);

struct FolderEntry {
  std::wstring name;
  bool isDirectory = false;  // a link to a folder is not a directory here
  std::uint64_t size = 0;
};
// Every entry but "." and ".."; nothing when the folder cannot be listed.
std::optional<std::vector<FolderEntry>> ListFolder(const std::wstring& path);

std::wstring CurrentFolder();

}  // namespace platform
