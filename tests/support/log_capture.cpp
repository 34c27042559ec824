/*
 * Points the global logSettings at an anonymous temporary file and reads it back as UTF-16
 * little-endian, one message per line. The destructor puts back default settings, not the earlier
 * ones, before it closes the file, so two captures must not overlap.
 */
#include "log_capture.h"

#include "log/log.h"

namespace testsupport {

LogCapture::LogCapture() : file_(std::tmpfile()) {
  logSettings.levelMask = LOG_LEVEL_UPDATE;
  logSettings.outputFlags = LOG_TO_FILE;
  logSettings.logFile = file_;
}

LogCapture::~LogCapture() {
  logSettings = LogSettings{};
  std::fclose(file_);
}

std::vector<std::wstring> LogCapture::Messages() const {
  std::fflush(file_);
  std::rewind(file_);
  std::vector<std::wstring> messages;
  std::wstring line;
  int lo, hi;
  char32_t high = 0;
  while ((lo = std::fgetc(file_)) != EOF && (hi = std::fgetc(file_)) != EOF) {
    char32_t unit = static_cast<char32_t>(lo | (hi << 8));
    if (unit >= 0xD800 && unit < 0xDC00) {
      high = unit;
      continue;
    }
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xDC00 && unit < 0xE000) unit = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
    if (unit != L'\n') {
      line.push_back(static_cast<wchar_t>(unit));
      continue;
    }
    std::size_t prefix = line.find(L" --- ");
    // 5 is the length of " --- "; a line without it is kept whole.
    messages.push_back(prefix == std::wstring::npos ? line : line.substr(prefix + 5));
    line.clear();
  }
  // Back to the end, so that later log output is appended.
  std::fseek(file_, 0, SEEK_END);
  return messages;
}

}  // namespace testsupport
