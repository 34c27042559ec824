/*
 * Helpers for searching, rewriting and reading text. The editing ones change the caller's string
 * and return a reference to it, so that calls can be nested in expressions. No state is kept
 * between calls, so their order does not matter.
 */
#include "engine/my_string.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/path_limit.h"

namespace {
constexpr std::wstring_view kHexDigits = L"0123456789ABCDEF";
}  // namespace

std::wstring& CMyString::ReplaceAll(std::wstring& text, std::wstring_view find,
                                    std::wstring_view replacement) const {
  // An empty `find` would match at `from` without moving it on, and the loop below would never
  // end.
  if (find.empty()) return text;
  std::size_t pos = text.find(find);
  if (pos == std::wstring::npos) return text;
  // The result is built apart from `text`, so the search never sees text that was just inserted.
  std::wstring result;
  result.reserve(text.size() + replacement.size());
  std::size_t from = 0;
  for (; pos != std::wstring::npos; pos = text.find(find, from)) {
    result.append(text, from, pos - from);
    result.append(replacement);
    from = pos + find.size();
  }
  result.append(text, from, std::wstring::npos);
  text.swap(result);
  return text;
}

std::wstring* CMyString::TextBetween(std::wstring& out, std::wstring_view text,
                                     const wchar_t* first, const wchar_t* second) const {
  if (!first || !second) return nullptr;
  std::size_t at = text.find(first);
  if (at == std::wstring_view::npos) return nullptr;
  // Skips the separator that follows a folder path.
  std::size_t start = at + std::wstring_view(first).size() + 1;
  // True when the first marker ends the text, which leaves no separator to skip: "abc" with marker
  // "bc" gives start 4 against size 3.
  if (start > text.size()) return nullptr;
  std::size_t end = text.find(second, start);
  if (end == std::wstring_view::npos) return nullptr;
  std::size_t n = end - start;
  // An empty or overlong part still returns &out but leaves its old content, so a caller who must
  // tell the difference clears `out` first.
  if (n > 0 && n <= platform::kMaxPathLength) out.assign(text.substr(start, n));
  return &out;
}

double CMyString::HexToNumber(std::wstring_view text) const {
  double result = 0;
  for (wchar_t c : text) {
    std::size_t digit = kHexDigits.find(platform::AsciiUpper(c));
    if (digit == std::wstring_view::npos) return 0;
    // "1F" gives 1, then 1 * 16 + 15 = 31. A double holds up to 13 digits exactly.
    result = result * 16 + static_cast<double>(digit);
  }
  return result;
}

std::wstring& CMyString::ToUpper(std::wstring& text) const {
  // The C runtime's default locale folds the ASCII letters only; so do we,
  // whatever locale the window's toolkit sets.
  text = platform::AsciiUpperText(text);
  return text;
}

std::wstring& TrimLeadingSpaces(std::wstring& text) {
  // For a text of spaces only the search gives npos, which min() turns into the full length, so
  // everything goes.
  text.erase(0, std::min(text.find_first_not_of(L' '), text.size()));
  return text;
}

std::wstring& RemoveSpaces(std::wstring& text) {
  text.erase(std::remove(text.begin(), text.end(), L' '), text.end());
  return text;
}
