#include "platform/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/file_name_case.h"

namespace platform {

namespace {

// A process whose session cannot be read (it ended, or the system keeps it
// from us) is not taken for one of ours.
bool InSession(DWORD pid, DWORD ownSession) {
  DWORD session = 0;
  return ProcessIdToSessionId(pid, &session) && session == ownSession;
}

}  // namespace

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  DWORD ownSession = 0;
  const bool known = ProcessIdToSessionId(GetCurrentProcessId(), &ownSession);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    processes.push_back({static_cast<int>(entry.th32ProcessID), entry.szExeFile,
                         known && InSession(entry.th32ProcessID, ownSession)});
  CloseHandle(snapshot);
  std::sort(processes.begin(), processes.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
  return processes;
}

namespace {

// A process that is already gone took the request.
bool Terminate(int pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() != ERROR_ACCESS_DENIED;
  const bool took = TerminateProcess(process, 1) || GetLastError() != ERROR_ACCESS_DENIED;
  CloseHandle(process);
  return took;
}

std::atomic<ProcessEnder> processEnder{Terminate};

void WaitUntilGone(int pid, std::chrono::steady_clock::time_point deadline) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Earlier waits may have used up the time. Without the lower limit, -5 ms would turn into
  // 4294967291 ms.
  WaitForSingleObject(process, static_cast<DWORD>(std::max<long long>(left.count(), 0)));
  CloseHandle(process);
}

}  // namespace

ProcessEnder ReplaceProcessEnder(ProcessEnder ender) { return processEnder.exchange(ender); }

// What taskkill /f /im does, without a command processor.
bool KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds) {
  std::vector<int> victims;
  bool allTook = true;
  const int self = static_cast<int>(GetCurrentProcessId());
  for (const ProcessEntry& p : ListProcesses()) {
    if (p.pid == self || !p.inThisSession || !SameFileName(p.imageName, imageName)) continue;
    if (processEnder.load()(p.pid))
      victims.push_back(p.pid);
    else
      allTook = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (int pid : victims) WaitUntilGone(pid, deadline);
  return allTook;
}

}  // namespace platform
