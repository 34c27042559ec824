// A path made absolute, with links, "." and ".." resolved as far as it exists.
#pragma once

#include <string>

namespace platform {

// The part that does not exist yet is appended as written, normalised. The
// empty text when even the current folder cannot be had.
std::wstring ResolvedPath(const std::wstring& path);

}  // namespace platform
