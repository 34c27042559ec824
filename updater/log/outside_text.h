// Text that came from outside (a server, a manifest, a file) as the log
// quotes it: whatever is not printable written as \xNN (in bytes, all but
// printable ASCII, since their encoding is not known), and at most
// kOutsideTextLimit characters as written, "..." included, so that a hostile
// input can neither flood the log nor forge its lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kOutsideTextLimit = 200;

namespace outside_text_detail {

inline bool IsPrintable(char c) { return c >= 0x20 && c < 0x7F; }
inline bool IsPrintable(wchar_t c) { return c >= 0x20 && !(c >= 0x7F && c < 0xA0); }

// A UTF-16 pair is one character: it is never cut in two.
inline bool StartsPair(char) { return false; }
inline bool StartsPair(wchar_t c) { return sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00; }

}  // namespace outside_text_detail

template <class Char>
std::basic_string<Char> OutsideText(std::basic_string_view<Char> text) {
  static constexpr Char kHex[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  constexpr std::size_t kEllipsisSize = 3;
  std::basic_string<Char> quoted;
  // How much of `quoted` stays when the text proves too long: whole characters only.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (outside_text_detail::IsPrintable(c)) {
      quoted += c;
      if (outside_text_detail::StartsPair(c) && i + 1 < text.size()) quoted += text[++i];
    } else {
      const unsigned value = static_cast<unsigned>(c) & 0xFF;
      quoted += {'\\', 'x', kHex[value >> 4], kHex[value & 0xF]};
    }
    if (quoted.size() > kOutsideTextLimit) {
      quoted.resize(kept);
      quoted += {'.', '.', '.'};
      return quoted;
    }
    if (quoted.size() <= kOutsideTextLimit - kEllipsisSize) kept = quoted.size();
  }
  return quoted;
}

inline std::string OutsideText(std::string_view text) { return OutsideText<char>(text); }
inline std::wstring OutsideText(std::wstring_view text) { return OutsideText<wchar_t>(text); }
