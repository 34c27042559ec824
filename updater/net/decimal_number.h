// Decimal numbers read from what a server or a user sends: all digits, no
// sign, none beyond `max`, so that a long run of digits never overflows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

template <class Char>
std::optional<std::uint64_t> DecimalNumber(std::basic_string_view<Char> text, std::uint64_t max = UINT64_MAX) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (Char c : text) {
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - Char('0'));
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

inline std::optional<std::uint64_t> DecimalNumber(std::string_view text, std::uint64_t max = UINT64_MAX) {
  return DecimalNumber<char>(text, max);
}
inline std::optional<std::uint64_t> DecimalNumber(std::wstring_view text, std::uint64_t max = UINT64_MAX) {
  return DecimalNumber<wchar_t>(text, max);
}
