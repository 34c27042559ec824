/*
 * Opens a C stream with "e" added to the mode for close-on-exec: "a" becomes "ae".
 */
#include "platform/stdio_file.h"

#include <string>

#include "platform/text_convert.h"

namespace platform {

std::FILE* OpenStdioFile(const std::wstring& path, const char* mode) {
  return std::fopen(WideToUtf8(path).c_str(), (std::string(mode) + "e").c_str());
}

}  // namespace platform
