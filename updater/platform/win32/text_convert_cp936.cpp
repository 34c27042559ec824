// Code page 936 through the system's converter.
#include <windows.h>

#include "platform/text_convert.h"

namespace platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// The characters of `bytes`, or nothing when they are not valid code page 936.
bool Decode(std::string_view bytes, std::wstring& out) {
  wchar_t units[4];
  int n = MultiByteToWideChar(kAnsiCodePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                              units, 4);
  if (n <= 0) return false;
  out.append(units, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::wstring Cp936ToWide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  // One character at a time, so that each bad byte becomes one replacement.
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
    } else if (IsDBCSLeadByteEx(kAnsiCodePage, c) && i + 1 < bytes.size() && Decode(bytes.substr(i, 2), out)) {
      i += 2;
    } else {
      if (!Decode(bytes.substr(i, 1), out)) out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

bool WideToCp936(std::wstring_view wide, std::string& out) {
  out.clear();
  bool complete = true;
  // One character at a time, so that a surrogate pair without a form gives one '?'.
  std::size_t i = 0;
  while (i < wide.size()) {
    const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] < 0xE000;
    const int units = pair ? 2 : 1;
    char encoded[8];
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(kAnsiCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + i, units, encoded,
                                      sizeof encoded, nullptr, &defaulted);
    if (n <= 0 || defaulted) {
      out.push_back('?');
      complete = false;
    } else {
      out.append(encoded, static_cast<std::size_t>(n));
    }
    i += static_cast<std::size_t>(units);
  }
  return complete;
}

}  // namespace platform
