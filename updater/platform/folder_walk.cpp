/*
 * Lists a folder completely before visiting its entries, then recurses into subfolders between
 * `enter` and `leave`. RemoveFolderTree relies on that order: by the time a folder is left, its
 * content has been deleted and rmdir can succeed.
 */
#include "platform/folder_walk.h"

#include "platform/path_separator.h"

namespace platform {

bool WalkFolder(const std::wstring& folder, const FolderWalk& walk) {
  auto entries = ListFolder(folder);
  if (!entries) return false;
  if (walk.listed) walk.listed(folder);
  // A folder given with its separator does not get a second one.
  const std::wstring prefix =
      !folder.empty() && IsPathSeparator(folder.back()) ? folder : folder + kPathSeparatorText;
  for (const FolderEntry& entry : *entries) {
    const std::wstring path = prefix + entry.name;
    // A refused entry is not left either.
    if (walk.enter && !walk.enter(path, entry)) continue;
    // Plain files count as listed; only a failed folder gives false.
    const bool listed = !entry.isDirectory || WalkFolder(path, walk);
    if (walk.leave) walk.leave(path, entry, listed);
  }
  return true;
}

void RemoveFolderTree(const std::wstring& folder) {
  FolderWalk walk;
  walk.leave = [](const std::wstring& path, const FolderEntry& entry, bool) {
    if (entry.isDirectory)
      RemoveFolder(path);
    else
      DeleteFile(path);
  };
  WalkFolder(folder, walk);
  RemoveFolder(folder);
}

}  // namespace platform
