// Paths as the file functions take them beyond MAX_PATH.
#pragma once

#include <string>

namespace platform {

// A path of 247 characters or more as "\\?\" and its full form ("\\?\UNC\"
// for a share), which the system does not cut at MAX_PATH; a shorter one as
// it is. A file that fits 259 characters then keeps working with a
// temporary name beside it, and a folder can be made that a file will fill.
std::wstring LongPath(const std::wstring& path);

}  // namespace platform
