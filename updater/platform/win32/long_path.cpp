#include "platform/win32/long_path.h"

#include <windows.h>

namespace platform {
namespace {

// CreateDirectoryW takes at most MAX_PATH - 12 characters (room for an 8.3 name).
constexpr std::size_t kShortLimit = MAX_PATH - 12 - 1;

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

}  // namespace

std::wstring LongPath(const std::wstring& path) {
  if (path.size() < kShortLimit || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  // The extended form is taken as it stands: separators and dots resolved first.
  const std::wstring full = FullPath(path);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace platform
