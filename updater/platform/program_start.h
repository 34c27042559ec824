// Starting programs and documents (what ShellExecuteExW does on Windows).
#pragma once

#include <optional>
#include <string>

#include "platform/os_version.h"

namespace platform {

// "runas" when elevation applies (a program, on a workstation of major version
// 6 or later), else "open". Both start the same way on Linux.
std::wstring ChooseVerb(const OsVersion& version, bool isProgram);

// What a program file's name ends with.
#ifdef _WIN32
inline constexpr const wchar_t* kProgramSuffix = L".exe";
#else
inline constexpr const wchar_t* kProgramSuffix = L"";
#endif

struct StartRequest {
  std::wstring verb;        // ShellExecuteExW's; recorded only on Linux
  std::wstring file;
  std::wstring parameters;  // on Linux split by the Windows command-line rules
  std::wstring directory;   // starting folder; empty keeps ours
};

// Windows: ShellExecuteExW. Linux: an executable file is started directly with
// its arguments; any other file is handed to xdg-open. Gives the process id
// (0 when a running program took a document over), or nothing when nothing started.
std::optional<int> StartProgram(const StartRequest& request);

// Waits without a time limit until the process has ended.
void WaitForProgram(int pid);

// The first executable file named `name` in the folders of $PATH.
std::optional<std::wstring> FindOnPath(const std::wstring& name);

}  // namespace platform
