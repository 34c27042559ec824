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

// Sends SIGKILL to every process whose image name equals `imageName`, ignoring
// ASCII letter case, then waits until those that took it are gone or
// `waitMilliseconds` pass. A process that refuses the signal (another user's)
// is not waited for. False when some process refused it.
bool KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds);

// How a signal reaches a process: 0 or the error number. kill(2), unless a
// test puts a stand-in for a process it cannot end in its place.
using SignalSender = int (*)(int pid, int signal);
SignalSender ReplaceSignalSender(SignalSender sender);

}  // namespace platform
