#include "platform/processes.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>

#include "platform/file_name_case.h"
#include "platform/path_parts.h"
#include "platform/text_convert.h"
#include "platform/thread.h"

namespace platform {
namespace {

// The file name of /proc/PID/exe, or the kernel's short name when the link
// cannot be read (another user's process, a kernel thread).
std::wstring ImageName(const std::string& pid) {
  char target[4096];
  ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string path(target, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
      path.resize(path.size() - deleted.size());
    return NameOf(Utf8ToWide(path));
  }
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return Utf8ToWide(name);
}

// The kernel's audit session of a process: its login session, kept by every
// descendant of the login. None where the system keeps no login sessions.
constexpr unsigned long kNoLoginSession = 4294967295ul;

unsigned long LoginSession(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/sessionid");
  unsigned long session = kNoLoginSession;
  file >> session;
  return file ? session : kNoLoginSession;
}

// Compares login sessions, or process sessions where there are none.
bool SameSession(const std::string& pid, unsigned long ownLoginSession) {
  if (ownLoginSession != kNoLoginSession) return LoginSession(pid) == ownLoginSession;
  const pid_t session = getsid(static_cast<pid_t>(std::stol(pid)));
  return session >= 0 && session == getsid(0);
}

// A process that has ended but is not yet reaped by its parent runs no more.
bool IsZombie(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool Alive(int pid) {
  if (kill(pid, 0) != 0) return errno == EPERM;
  return !IsZombie(std::to_string(pid));
}

// A process that is already gone took the signal.
bool SendKill(int pid) { return kill(pid, SIGKILL) == 0 || errno != EPERM; }

std::atomic<ProcessEnder> processEnder{SendKill};

}  // namespace

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return processes;
  const unsigned long ownLoginSession = LoginSession("self");
  while (dirent* e = readdir(proc.get())) {
    std::string name = e->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (IsZombie(name)) continue;
    std::wstring image = ImageName(name);
    if (image.empty()) continue;  // the process ended while we looked
    processes.push_back({std::stoi(name), std::move(image), SameSession(name, ownLoginSession)});
  }
  std::sort(processes.begin(), processes.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
  return processes;
}

ProcessEnder ReplaceProcessEnder(ProcessEnder ender) { return processEnder.exchange(ender); }

bool KillProcessesByImageName(const std::wstring& imageName, unsigned waitMilliseconds) {
  std::vector<int> victims;
  bool allTook = true;
  for (const ProcessEntry& p : ListProcesses()) {
    if (p.pid == getpid() || !p.inThisSession || !SameFileName(p.imageName, imageName)) continue;
    // Waiting for a process that refused the signal would only cost time.
    if (processEnder.load()(p.pid))
      victims.push_back(p.pid);
    else
      allTook = false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  while (std::any_of(victims.begin(), victims.end(), Alive) &&
         std::chrono::steady_clock::now() < deadline)
    SleepMilliseconds(10);
  return allTook;
}

}  // namespace platform
