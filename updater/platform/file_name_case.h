// Whether two names of one folder name the same file.
#pragma once

#include <string_view>

namespace platform {

// Ignoring letter case on Windows, as its file systems do; exactly elsewhere.
bool SameFileName(std::wstring_view a, std::wstring_view b);

}  // namespace platform
