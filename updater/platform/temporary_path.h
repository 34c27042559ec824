// The name a file is written under before a rename gives it its final name.
#pragma once

#include <string>

namespace platform {

// Beside `path`, in the same folder: a short name of fixed length, so that
// every name the file system allows can be written this way, and the same for
// the same path, so that a rerun overwrites what a killed run left.
std::wstring TemporaryPathFor(const std::wstring& path);

}  // namespace platform
