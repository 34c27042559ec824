#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/path_parts.h"
#include "platform/path_separator.h"

namespace platform {

std::wstring DocumentsFolder() {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list))) return {};
  wchar_t path[MAX_PATH] = {};
  const bool found = SHGetPathFromIDListW(list, path);
  CoTaskMemFree(list);
  if (!found) return {};
  // Wine's answer may end in a separator; the callers append "\\name".
  std::wstring folder = path;
  while (folder.size() > 3 && IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

// The client is a 32-bit program: its system folder on 64-bit Windows is the
// WOW64 one (SysWOW64), which 32-bit Windows does not have.
std::wstring SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  UINT length = GetSystemWow64DirectoryW(path, MAX_PATH);
  if (length == 0) length = GetSystemDirectoryW(path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

std::wstring ProgramFolder() {
  // A long path does not fit MAX_PATH: grow until the name is whole.
  std::vector<wchar_t> path(MAX_PATH);
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return FolderOf(std::wstring(path.data(), length));
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
