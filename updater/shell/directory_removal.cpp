#include "shell/directory_removal.h"

#include "platform/file_system.h"

namespace {

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

}  // namespace

bool DeleteDirectoryTree(const std::wstring& path) {
  if (!DeleteDirectoryContents(path)) return false;
  platform::RemoveFolder(path);
  return true;
}

bool DeleteDirectoryContents(const std::wstring& path) {
  auto entries = platform::ListFolder(path);
  if (!entries) return false;
  // A read-only folder could not lose its entries.
  platform::MakeWritable(path);
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.name.front() == L'.') continue;
    std::wstring child = Join(path, entry.name);
    platform::MakeWritable(child);
    if (entry.isDirectory) {
      DeleteDirectoryContents(child);
      platform::RemoveFolder(child);
    } else {
      platform::DeleteFile(child);
    }
  }
  platform::RemoveFolder(path);
  return true;
}
