// A C stream opened by a wide path (the log file).
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// `mode` as for fopen; null when it cannot be opened. Programs started later
// never inherit the stream.
std::FILE* OpenStdioFile(const std::wstring& path, const char* mode);

}  // namespace platform
