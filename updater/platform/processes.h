// The running processes, by image name, and forcible termination.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
  int pid = 0;
  std::wstring imageName;  // the executable's file name, without folder
  // Runs in this process's session: on Windows the same session id (a
  // terminal server gives each logon its own); on Linux the same login
  // session (the kernel's audit session), or, where the system keeps no
  // login sessions, the same process session.
  bool inThisSession = false;
};

// Every process of the system, in ascending process id order.
std::vector<ProcessEntry> ListProcesses();

// Ends at once (SIGKILL, TerminateProcess) every process of this session
// whose image name is `imageName` (SameFileName), then waits until those that
// took it are gone or `waitMilliseconds` pass. Another session's process is
// never ended; one that refuses is not waited for. False when some process
// refused.
bool KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds);

// How one process is ended: false when the system refused. kill(2) or
// TerminateProcess, unless a test puts a stand-in for a process it cannot end
// in its place.
using ProcessEnder = bool (*)(int pid);
ProcessEnder ReplaceProcessEnder(ProcessEnder ender);

}  // namespace platform
