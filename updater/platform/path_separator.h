// The separator the system puts between the names of a path.
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
inline constexpr wchar_t kPathSeparator = L'\\';
inline constexpr const wchar_t* kPathSeparatorText = L"\\";
inline constexpr const wchar_t* kPathSeparators = L"\\/";
#else
inline constexpr wchar_t kPathSeparator = L'/';
inline constexpr const wchar_t* kPathSeparatorText = L"/";
inline constexpr const wchar_t* kPathSeparators = L"/";
#endif

// Either separator ends a name on Windows; only '/' elsewhere.
inline constexpr bool IsPathSeparator(wchar_t c) {
  for (const wchar_t* s = kPathSeparators; *s; ++s)
    if (*s == c) return true;
  return false;
}

// `path` with every separator written as the system's own.
inline std::wstring WithNativeSeparators(std::wstring path) {
  for (wchar_t& c : path)
    if (IsPathSeparator(c)) c = kPathSeparator;
  return path;
}

}  // namespace platform
