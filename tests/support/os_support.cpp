// The POSIX side of the test helpers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "test_support.h"

namespace testsupport {

TempDir::TempDir() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lmu-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec keeps both ends out of programs started meanwhile; an inherited write end would
  // hold back the reader's end of file.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return Pipe{platform::File(fds[0]), platform::File(fds[1])};
}

void WriteWorkingFolderRecorder(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  // The rename makes `started` appear with its text complete. Both names are relative, so the file
  // lands in the folder the script was started in.
  WriteFile(path, "#!/bin/sh\npwd > started.tmp && mv started.tmp started\n");
  if (chmod(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path + " executable");
}

// Runs a copy of sleep, so that the process's executable carries the wanted path; it ends by
// itself after 60 seconds.
int StartNamedProcess(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name;
  std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing);
  pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
    // _exit skips the exit handlers and the buffered output that fork copied from the parent.
    _exit(127);
  }
  std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  // Before exec the link still names the test program. 500 tries of 10 ms wait about 5 seconds at
  // most.
  for (int i = 0; i < 500; ++i) {  // until exec has happened
    char target[PATH_MAX];
    ssize_t n = readlink(exe.c_str(), target, sizeof target);
    // readlink adds no terminating null, hence the explicit length.
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) break;
    usleep(10000);
  }
  return pid;
}

// `pid` must be a child of this process, or waitpid cannot reap it.
void StopProcess(int pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A child that has ended but is not reaped runs no more.
bool ProcessRunning(int pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

int CurrentProcessId() { return getpid(); }

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied into old_, because the setenv below may invalidate the pointer from getenv.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace testsupport
