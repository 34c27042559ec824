/*
 * Converts the text to UTF-8 and flushes it to standard error at once, adding no line break.
 */
#include "platform/debug_output.h"

#include <cstdio>

#include "platform/text_convert.h"

namespace platform {

void WriteDebugOutput(const std::wstring& text) {
  const std::string bytes = WideToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
