#include "platform/program_start.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/folders.h"
#include "platform/path_separator.h"

namespace platform {
namespace {

bool IsAbsolute(const std::wstring& path) {
  return (path.size() > 2 && path[1] == L':' && IsPathSeparator(path[2])) ||
         (path.size() > 1 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]));
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<int> StartProgram(const StartRequest& request) {
  if (request.file.empty()) return std::nullopt;
  // ShellExecuteExW may hand the file to a shell extension, which needs COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = request.verb.empty() ? nullptr : request.verb.c_str();
  info.lpFile = request.file.c_str();
  info.lpParameters = request.parameters.empty() ? nullptr : request.parameters.c_str();
  info.lpDirectory = request.directory.empty() ? nullptr : request.directory.c_str();
  info.nShow = request.hidden ? SW_HIDE : SW_SHOW;
  const bool started = ShellExecuteExW(&info);
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started) return std::nullopt;
  // A document handed to a program that already runs has no process of its own.
  if (!info.hProcess) return 0;
  // The handle, not the id: an id may name another process once this one has ended.
  if (request.wait) WaitForSingleObject(info.hProcess, INFINITE);
  const DWORD pid = GetProcessId(info.hProcess);
  CloseHandle(info.hProcess);
  return static_cast<int>(pid);
}

std::wstring RegistrationProgram() {
  const std::wstring system = SystemFolder();
  return system.empty() ? std::wstring() : system + L"\\regsvr32.exe";
}

std::optional<std::wstring> FindOnPath(const std::wstring& name) {
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return std::nullopt;
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring folders(size, L'\0');
  folders.resize(GetEnvironmentVariableW(L"PATH", folders.data(), size));
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(L';', start);
    if (end == std::wstring::npos) end = folders.size();
    std::wstring folder = folders.substr(start, end - start);
    // A relative entry would search the current folder: never there.
    if (IsAbsolute(folder)) {
      if (!IsPathSeparator(folder.back())) folder += kPathSeparator;
      if (IsFile(folder + name)) return folder + name;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace platform
