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
  bool hidden = false;      // its windows start hidden (Windows only)
  bool wait = false;        // returns only when the process has ended, without a time limit
};

// Windows: ShellExecuteExW, with COM initialised on the calling thread, waited
// for through the process handle it gives. Linux: an executable file is started
// directly with its arguments; any other file is handed to xdg-open. Gives the
// process id (0 when a running program took a document over), or nothing when
// nothing started.
std::optional<int> StartProgram(const StartRequest& request);

// The program that registers components: regsvr32.exe of the client's system
// folder on Windows (never one found on PATH), elsewhere the first
// regsvr32.exe on $PATH. Empty when there is none.
std::wstring RegistrationProgram();

// The first executable file named `name` in the folders of $PATH.
std::optional<std::wstring> FindOnPath(const std::wstring& name);

}  // namespace platform
