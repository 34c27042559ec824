// Letter case of the ASCII letters only, the folding every name comparison of
// the updater uses (other characters are never folded).
#pragma once

namespace platform {

template <class Char>
constexpr Char AsciiUpper(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

}  // namespace platform
