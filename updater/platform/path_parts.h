// The folder and the last name of a path (either separator ends a name on Windows).
#pragma once

#include <string>

namespace platform {

// "." when the path has no folder part.
std::wstring FolderOf(const std::wstring& path);
std::wstring NameOf(const std::wstring& path);

}  // namespace platform
