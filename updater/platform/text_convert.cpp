/*
 * Converts between UTF-8, wide text and UTF-16 by bit arithmetic, independent of the locale.
 * Utf8ToWide decodes one sequence at a time and stores it through AppendCodePoint; WideToUtf8
 * reads through NextCodePoint and encodes. In both, malformed input turns into U+FFFD and the
 * conversion goes on.
 */
#include "platform/text_convert.h"

namespace platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// wchar_t holds UTF-16 code units on Windows and whole code points elsewhere.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

void AppendCodePoint(std::wstring& out, char32_t cp) {
  // With a 16-bit wchar_t, U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give 0xD83D, the
  // low ten bits 0x200 give 0xDE00.
  if (kWideIsUtf16 && cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

// The code point at `i`, advancing `i`; a lone surrogate gives U+FFFD.
char32_t NextCodePoint(std::wstring_view w, std::size_t& i) {
  char32_t cp = static_cast<char32_t>(w[i++]);
  if (kWideIsUtf16 && cp >= 0xD800 && cp < 0xDC00 && i < w.size()) {
    char32_t low = static_cast<char32_t>(w[i]);
    if (low >= 0xDC00 && low < 0xE000) {
      ++i;
      return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  // Where wchar_t has 32 bits it can also hold values beyond U+10FFFF, which UTF-8 cannot carry.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    // The smallest code point that needs this sequence length; a lower result is an overlong form.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Each continuation byte adds six bits: E5 AE 8B gives 0x5, then 0x16E, then 0x5B8B. The loop
    // stops early at the end of the text or at a byte that is no continuation, so `n` counts the
    // bytes that belong to the sequence.
    int n = 1;
    for (; n <= extra && i + n < s.size(); ++n) {
      unsigned char cc = static_cast<unsigned char>(s[i + n]);
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // C0 AF decodes to 0x2F, below its minimum of 0x80, and is refused. After E5 followed by 'a',
    // `n` is 1, so the 'a' is still read as a character of its own.
    if (n <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      i += n;  // skip the lead byte and the continuation bytes it owned
      continue;
    }
    AppendCodePoint(out, cp);
    i += n;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view w) {
  std::string out;
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size();) {
    const char32_t cp = NextCodePoint(w, i);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+5B8B becomes 0xE0|0x5, 0x80|0x2E and 0x80|0x0B, that is E5 AE 8B.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string WideToUtf16(std::wstring_view wide) {
  // Units that are UTF-16 already are copied as they are, lone surrogates included.
  if constexpr (kWideIsUtf16) return std::u16string(wide.begin(), wide.end());
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    char32_t cp = static_cast<char32_t>(wc);
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace platform
