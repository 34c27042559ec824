// The running processes, by image name, and forcible termination.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
  int pid = 0;
  std::wstring imageName;  // the executable's file name, without folder
};

// Every process of the system, in ascending process id order.
std::vector<ProcessEntry> ListProcesses();

// Ends at once (SIGKILL, TerminateProcess) every process whose image name
// equals `imageName`, ignoring ASCII letter case, then waits until those that
// took it are gone or `waitMilliseconds` pass. A process that refuses
// (another user's) is not waited for. False when some process refused.
bool KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds);

// How one process is ended: false when the system refused. kill(2) or
// TerminateProcess, unless a test puts a stand-in for a process it cannot end
// in its place.
using ProcessEnder = bool (*)(int pid);
ProcessEnder ReplaceProcessEnder(ProcessEnder ender);

}  // namespace platform
