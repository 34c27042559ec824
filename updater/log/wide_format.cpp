/*
 * Expands a printf-style format into a wide text. AppendFormatV reads each conversion as flags,
 * width, precision, length and letter, and takes arguments from the list in that same order, so
 * they must match the format in number and type. Texts and characters are padded here, while
 * numbers are formatted by snprintf and then widened. FormatWide wraps this for a direct call.
 */
#include "log/wide_format.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff };

// Fills up to width with spaces and never cuts: width 5 and used 2 give three spaces, width 1 and
// used 2 give none.
void Pad(std::wstring& out, std::size_t width, std::size_t used, bool left,
         const std::wstring& body) {
  std::size_t pad = width > used ? width - used : 0;
  if (!left) out.append(pad, L' ');
  out += body;
  if (left) out.append(pad, L' ');
}

}  // namespace

// Adds to out without clearing it; a null format adds nothing.
void AppendFormatV(std::wstring& out, const wchar_t* format, va_list args) {
  if (!format) return;
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') {
      out.push_back(*p);
      continue;
    }
    // Kept so that a conversion that turns out to be unknown can be copied from its % on.
    const wchar_t* start = p++;
    std::string flags;
    while (*p && std::wcschr(L"-+ 0#", *p)) flags.push_back(static_cast<char>(*p++));
    int width = -1;
    if (*p == L'*') {
      width = va_arg(args, int);
      // A negative * width asks for left alignment, as in C: -6 becomes the flag - and width 6.
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') width = (width < 0 ? 0 : width) * 10 + (*p++ - L'0');
    }
    int precision = -1;
    if (*p == L'.') {
      ++p;
      // A point with no digits means precision 0, so %.s writes nothing. A negative * precision
      // stays negative and counts as not given.
      precision = 0;
      if (*p == L'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') precision = precision * 10 + (*p++ - L'0');
      }
    }
    Length length = Length::None;
    if (*p == L'h') {
      // For hh the comma steps over the first h and the line below over the second. At worst p[1]
      // is the terminator.
      length = p[1] == L'h' ? (++p, Length::Char) : Length::Short;
      ++p;
    } else if (*p == L'l') {
      length = p[1] == L'l' ? (++p, Length::LongLong) : Length::Long;
      ++p;
    } else if (*p == L'z') {
      length = Length::Size, ++p;
    } else if (*p == L'j') {
      length = Length::Max, ++p;
    } else if (*p == L't') {
      length = Length::PtrDiff, ++p;
    }
    const wchar_t conv = *p;
    const bool left = flags.find('-') != std::string::npos;
    const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
    switch (conv) {
      case L'%':
        out.push_back(L'%');
        break;
      case L's': {
        const wchar_t* s = va_arg(args, const wchar_t*);
        // Copied whole before the cut to precision, so the text must end in a null even when a
        // precision is given.
        std::wstring body = s ? s : L"(null)";
        if (precision >= 0 && body.size() > static_cast<std::size_t>(precision))
          body.resize(static_cast<std::size_t>(precision));
        Pad(out, w, body.size(), left, body);
        break;
      }
      case L'c': {
        // wint_t as promoted through "...": int where it is narrower.
        std::wstring body(1, static_cast<wchar_t>(va_arg(args, decltype(+wint_t{}))));
        Pad(out, w, 1, left, body);
        break;
      }
      case L'd': case L'i': case L'u': case L'o': case L'x': case L'X': case L'p': {
        // Numbers are formatted by the C library from a narrow format.
        std::string narrow = "%" + flags;
        if (width >= 0) narrow += std::to_string(width);
        if (precision >= 0) narrow.append(".").append(std::to_string(precision));
        char buffer[128];
        bool isSigned = conv == L'd' || conv == L'i';
        if (conv == L'p') {
          narrow += "p";
          std::snprintf(buffer, sizeof buffer, narrow.c_str(), va_arg(args, void*));
        } else {
          narrow += "ll";
          narrow.push_back(static_cast<char>(conv));
          if (isSigned) {
            long long v;
            switch (length) {
              case Length::Long: v = va_arg(args, long); break;
              case Length::LongLong: v = va_arg(args, long long); break;
              case Length::Size: v = static_cast<long long>(va_arg(args, std::size_t)); break;
              case Length::Max: v = va_arg(args, std::intmax_t); break;
              case Length::PtrDiff: v = va_arg(args, std::ptrdiff_t); break;
              // char and short arrive promoted to int, so they are read as int and then narrowed:
              // 300 under %hhd gives 44.
              case Length::Char: v = static_cast<signed char>(va_arg(args, int)); break;
              case Length::Short: v = static_cast<short>(va_arg(args, int)); break;
              default: v = va_arg(args, int); break;
            }
            std::snprintf(buffer, sizeof buffer, narrow.c_str(), v);
          } else {
            unsigned long long v;
            switch (length) {
              case Length::Long: v = va_arg(args, unsigned long); break;
              case Length::LongLong: v = va_arg(args, unsigned long long); break;
              case Length::Size: v = va_arg(args, std::size_t); break;
              case Length::Max: v = va_arg(args, std::uintmax_t); break;
              case Length::PtrDiff: v = static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t)); break;
              case Length::Char: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
              case Length::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
              default: v = va_arg(args, unsigned); break;
            }
            std::snprintf(buffer, sizeof buffer, narrow.c_str(), v);
          }
        }
        for (const char* c = buffer; *c; ++c) out.push_back(static_cast<wchar_t>(*c));
        break;
      }
      default:
        // Unknown or cut-off conversion: written as it stands.
        out.append(start, conv ? p + 1 : p);
        // p is on the terminator; going on would let the loop's ++p step past the end of the
        // format.
        if (!conv) return;
        break;
    }
  }
}

std::wstring FormatWide(const wchar_t* format, ...) {
  std::wstring out;
  va_list args;
  va_start(args, format);
  AppendFormatV(out, format, args);
  va_end(args);
  return out;
}
