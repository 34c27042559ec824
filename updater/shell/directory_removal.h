// Removing a folder with everything in it, going on past what cannot be removed.
#pragma once

#include <string>

// False when the folder cannot be listed; otherwise the folder was asked to go.
bool DeleteDirectoryTree(const std::wstring& path);
// Removes the entries of `path` depth-first, then `path` itself. Names that
// begin with "." are kept, and so is every folder that holds one. A link to a
// folder is removed as a link, never followed.
bool DeleteDirectoryContents(const std::wstring& path);
