#include "platform/resolved_path.h"

#include <windows.h>

#include "platform/path_separator.h"

namespace platform {

// Made absolute with "." and ".." resolved; links stay as written.
std::wstring ResolvedPath(const std::wstring& path) {
  const std::wstring input = path.empty() ? L"." : path;
  const DWORD size = GetFullPathNameW(input.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(input.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  // A drive's root keeps its separator ("C:\").
  while (full.size() > 3 && IsPathSeparator(full.back())) full.pop_back();
  return full;
}

}  // namespace platform
