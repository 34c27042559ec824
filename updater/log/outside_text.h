// Text that came from outside (a server, a manifest, a file) as the log
// quotes it: at most kOutsideTextLimit characters, control characters
// written as \xNN, so that a hostile input cannot flood the log or forge
// its lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kOutsideTextLimit = 200;

namespace outside_text_detail {

// UTF-8 continuation bytes belong to the character before them; wide
// characters count one each.
inline bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
inline bool StartsCharacter(wchar_t) { return true; }

inline bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}
inline bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace outside_text_detail

template <class Char>
std::basic_string<Char> OutsideText(std::basic_string_view<Char> text) {
  static constexpr Char kHex[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::basic_string<Char> quoted;
  std::size_t characters = 0;
  for (Char c : text) {
    if (outside_text_detail::StartsCharacter(c) && characters++ == kOutsideTextLimit) {
      quoted += {'.', '.', '.'};
      break;
    }
    if (!outside_text_detail::IsControl(c)) {
      quoted += c;
      continue;
    }
    const unsigned value = static_cast<unsigned>(c) & 0xFF;
    quoted += {'\\', 'x', kHex[value >> 4], kHex[value & 0xF]};
  }
  return quoted;
}

inline std::string OutsideText(std::string_view text) { return OutsideText<char>(text); }
inline std::wstring OutsideText(std::wstring_view text) { return OutsideText<wchar_t>(text); }
