#include "platform/stdio_file.h"

#include <stdio.h>

#include "platform/text_convert.h"
#include "platform/win32/long_path.h"

namespace platform {

std::FILE* OpenStdioFile(const std::wstring& path, const char* mode) {
  return _wfopen(LongPath(path).c_str(), (Utf8ToWide(mode) + L"N").c_str());
}

}  // namespace platform
