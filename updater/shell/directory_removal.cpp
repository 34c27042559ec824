/*
 * Empties and removes a folder in one walk: entries are made writable on the way down and removed
 * on the way up, so a folder's content goes before the folder itself.
 */
#include "shell/directory_removal.h"

#include "platform/file_system.h"
#include "platform/folder_walk.h"

bool DeleteDirectoryTree(const std::wstring& path) {
  if (!DeleteDirectoryContents(path)) return false;
  platform::RemoveFolder(path);
  return true;
}

bool DeleteDirectoryContents(const std::wstring& path) {
  platform::FolderWalk walk;
  // A read-only folder could not lose its entries.
  walk.listed = [](const std::wstring& folder) { platform::MakeWritable(folder); };
  walk.enter = [](const std::wstring& child, const platform::FolderEntry& entry) {
    // Decided before MakeWritable, so a kept name such as ".hidden" does not have its attributes
    // changed either.
    if (entry.name.front() == L'.') return false;
    platform::MakeWritable(child);
    return true;
  };
  walk.leave = [](const std::wstring& child, const platform::FolderEntry& entry, bool) {
    if (entry.isDirectory)
      platform::RemoveFolder(child);
    else
      platform::DeleteFile(child);
  };
  if (!platform::WalkFolder(path, walk)) return false;
  platform::RemoveFolder(path);
  return true;
}
