// The one recursive walk through a folder tree, on top of ListFolder.
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace platform {

struct FolderWalk {
  // After a folder was listed, before its entries. May be null.
  std::function<void(const std::wstring& folder)> listed;
  // Before an entry (a folder before it is listed); false leaves it and what
  // it holds alone. Null: every entry.
  std::function<bool(const std::wstring& path, const FolderEntry& entry)> enter;
  // After an entry (a folder after what it holds); `listed` is false for a
  // folder that could not be listed. May be null.
  std::function<void(const std::wstring& path, const FolderEntry& entry, bool listed)> leave;
};

// Walks what lies below `folder`, depth first, in listing order; links to
// folders are entries, never followed. False when `folder` itself cannot be
// listed (nothing is visited then).
bool WalkFolder(const std::wstring& folder, const FolderWalk& walk);

// Removes `folder` and everything below it, as far as the system lets it.
void RemoveFolderTree(const std::wstring& folder);

}  // namespace platform
