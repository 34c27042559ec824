// The one place where text changes encoding: UTF-8 for the file system,
// code page 936 (GBK) for manifests and ZIP entry names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Stands for the system's ANSI code page of the original platform.
inline constexpr unsigned kAnsiCodePage = 936;

// Invalid input never fails: each bad byte becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

std::wstring Cp936ToWide(std::string_view bytes);
// False when some character has no form in code page 936; `out` then holds
// '?' in its place.
bool WideToCp936(std::wstring_view wide, std::string& out);

// UTF-16 code units of a text (surrogate pairs for characters above U+FFFF).
std::u16string WideToUtf16(std::wstring_view wide);

}  // namespace platform
