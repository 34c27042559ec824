// Letter case of the ASCII letters only, the folding every name comparison of
// the updater uses (other characters are never folded, whatever the locale).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

template <class Char>
constexpr Char AsciiUpper(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

namespace ascii_case {

template <class Char>
std::basic_string<Char> Upper(std::basic_string_view<Char> text) {
  std::basic_string<Char> upper(text);
  for (Char& c : upper) c = AsciiUpper(c);
  return upper;
}

template <class Char>
bool Equal(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace ascii_case

inline std::string AsciiUpperText(std::string_view text) { return ascii_case::Upper(text); }
inline std::wstring AsciiUpperText(std::wstring_view text) { return ascii_case::Upper(text); }

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) { return ascii_case::Equal(a, b); }
inline bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) { return ascii_case::Equal(a, b); }

}  // namespace platform
