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
// equals `imageName`, ignoring ASCII letter case, then waits until they are
// gone or `waitMilliseconds` pass.
void KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds);

}  // namespace platform
