/*
 * Builds one log line and passes it to each sink chosen in logSettings. The checks run from cheap
 * to costly: level bits, then the source filter, then formatting, and last the text filter, which
 * needs the finished message. The file sink alone takes a lock, because its size check, its
 * fileCut flag and its write must go together.
 */
#include "log/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <string_view>

#include "log/wide_format.h"
#include "platform/ascii_case.h"
#include "platform/debug_output.h"
#include "platform/text_convert.h"

LogSettings logSettings;

namespace {

constexpr std::wstring_view kSeparators = L" ,;\t\n\r";

// Ignores case for ASCII letters. An empty needle occurs in any text, so a lone "+" in a filter
// matches everything and a lone "-" rejects everything.
bool Occurs(std::wstring_view needle, std::wstring_view text) {
  if (needle.empty()) return true;
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && platform::AsciiUpper(text[i + k]) == platform::AsciiUpper(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

void WriteUtf8(std::FILE* stream, const std::wstring& line) {
  std::string bytes = platform::WideToUtf8(line);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Flushed line by line, so that a crash does not lose the last messages.
  std::fflush(stream);
}

// The file log holds UTF-16LE code units, the same bytes on every platform.
std::string Utf16LeBytes(const std::wstring& line) {
  std::u16string units = platform::WideToUtf16(line);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  // Low byte first: "A" (0x0041) becomes the bytes 41 00.
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

std::string CutLine(std::uint32_t threadId, std::uint64_t limit) {
  return Utf16LeBytes(FormatWide(L"[]:[%x] --- ", threadId) +
                      FormatWide(kLogCutText, static_cast<unsigned long long>(limit)) + L"\n");
}

// Keeps a bounded file's count and its last line in step across threads.
std::mutex fileMutex;

void WriteToFile(LogSettings& s, std::uint32_t threadId, const std::wstring& line) {
  std::string bytes = Utf16LeBytes(line);
  std::lock_guard<std::mutex> lock(fileMutex);
  if (s.fileCut) return;
  if (s.fileLimit != 0) {
    // Room stays for the cut line of any thread, so it always fits.
    const std::size_t reserve = CutLine(0xFFFFFFFFu, s.fileLimit).size();
    const long position = std::ftell(s.logFile);
    const std::uint64_t used = position < 0 ? 0 : static_cast<std::uint64_t>(position);
    // With a limit of 1000, the cut line for an eight-digit thread id takes 80 units, or 160
    // bytes. Ordinary lines may therefore fill the file up to 840 bytes, and the first one to pass
    // that is replaced by the cut line.
    if (used + bytes.size() + reserve > s.fileLimit) {
      s.fileCut = true;
      bytes = CutLine(threadId, s.fileLimit);
      // Reached when the limit is smaller than the cut line itself: nothing is written, but
      // fileCut still ends the log.
      if (used + bytes.size() > s.fileLimit) return;
    }
  }
  std::fwrite(bytes.data(), 1, bytes.size(), s.logFile);
  std::fflush(s.logFile);
}

}  // namespace

// Every "+" word must occur, no "-" word may, and without a "+" word at least one plain word must.
// "net,disk -debug" passes "disk ready" but not "disk debug". An expression that is empty or has
// only "-" words passes nothing, so LogMessage skips the call for an empty filter.
bool MatchFilter(const wchar_t* expression, const wchar_t* text) {
  std::wstring_view expr = expression ? expression : L"";
  std::wstring_view subject = text ? text : L"";
  bool result = false;
  std::size_t pos = 0;
  while (pos < expr.size()) {
    pos = expr.find_first_not_of(kSeparators, pos);
    if (pos == std::wstring_view::npos) break;
    std::size_t end = expr.find_first_of(kSeparators, pos);
    if (end == std::wstring_view::npos) end = expr.size();
    std::wstring_view word = expr.substr(pos, end - pos);
    pos = end;
    if (word.front() == L'+') {
      if (!Occurs(word.substr(1), subject)) return false;
      result = true;
    } else if (word.front() == L'-') {
      if (Occurs(word.substr(1), subject)) return false;
    } else if (!result && Occurs(word, subject)) {
      result = true;
    }
  }
  return result;
}

void LogMessage(std::uint32_t threadId, const wchar_t* sourceTag, std::uint32_t levelBits,
                const wchar_t* format, ...) {
  LogSettings& s = logSettings;
  if ((levelBits & s.levelMask) == 0) return;
  const wchar_t* tag = sourceTag ? sourceTag : L"";
  if (s.sourceFilter && *s.sourceFilter) {
    // The source filter sees only the part of the tag after the last backslash.
    const wchar_t* name = std::wcsrchr(tag, L'\\');
    if (!MatchFilter(s.sourceFilter, name ? name + 1 : tag)) return;
  }

  std::wstring line = FormatWide(L"[%s]:[%x] --- ", tag, threadId);
  const std::size_t prefixLength = line.size();
  va_list args;
  va_start(args, format);
  AppendFormatV(line, format, args);
  va_end(args);
  // 1022 units, the line feed and the terminator make 1024.
  if (line.size() > LOG_LINE_UNITS - 2) line.resize(LOG_LINE_UNITS - 2);
  line.push_back(L'\n');

  // The filter sees the message without its prefix. If a very long tag used up the whole line, the
  // start is held at the line feed, inside the string.
  if (s.textFilter && *s.textFilter &&
      !MatchFilter(s.textFilter, line.c_str() + std::min(prefixLength, line.size() - 1)))
    return;

  if (s.outputFlags & LOG_TO_CONSOLE) WriteUtf8(stdout, line);
  if ((s.outputFlags & LOG_TO_FILE) && s.logFile) WriteToFile(s, threadId, line);
  if (s.outputFlags & LOG_TO_DEBUGGER) platform::WriteDebugOutput(line);
}
