// printf-style formatting into a wide text, the same on every platform:
// %s takes a wide text (as %ls does), whatever the C library's convention.
#pragma once

#include <cstdarg>
#include <string>

// Supports the flags "-+ 0#", width and precision (digits or *), the length
// modifiers hh h l ll z j t, and the conversions d i u o x X c s p %.
void AppendFormatV(std::wstring& out, const wchar_t* format, va_list args);
std::wstring FormatWide(const wchar_t* format, ...);
