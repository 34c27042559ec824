#include "platform/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>

#include "platform/ascii_case.h"

namespace platform {

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    processes.push_back({static_cast<int>(entry.th32ProcessID), entry.szExeFile});
  CloseHandle(snapshot);
  std::sort(processes.begin(), processes.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
  return processes;
}

// What taskkill /f /im does, without a command processor.
void KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds) {
  std::vector<HANDLE> victims;
  const int self = static_cast<int>(GetCurrentProcessId());
  for (const ProcessEntry& p : ListProcesses()) {
    if (p.pid == self || !EqualIgnoringAsciiCase(p.imageName, imageName)) continue;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(p.pid));
    if (!process) continue;
    TerminateProcess(process, 1);
    victims.push_back(process);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (HANDLE process : victims) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    WaitForSingleObject(process, static_cast<DWORD>(std::max<long long>(left.count(), 0)));
    CloseHandle(process);
  }
}

}  // namespace platform
