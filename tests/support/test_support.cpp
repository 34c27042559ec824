#include "test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/processes.h"
#include "platform/text_convert.h"

namespace testsupport {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lmu-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make files read-only; give write access back so that everything goes.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink())
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::wstring TempDir::wpath() const { return W(path_); }

std::wstring TempDir::WPath(const std::string& relative) const { return W(Path(relative)); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::wstring W(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

int StartNamedProcess(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name;
  std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing);
  pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  for (int i = 0; i < 500; ++i) {  // until exec has happened
    char target[PATH_MAX];
    ssize_t n = readlink(exe.c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) break;
    usleep(10000);
  }
  return pid;
}

void StopProcess(int pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

namespace {

std::atomic<int> unkillablePid{0};
platform::SignalSender realSender = nullptr;

int RefusingSender(int pid, int signal) { return pid == unkillablePid ? EPERM : realSender(pid, signal); }

}  // namespace

UnkillableProcess::UnkillableProcess(int pid) {
  unkillablePid = pid;
  realSender = platform::ReplaceSignalSender(RefusingSender);
}

UnkillableProcess::~UnkillableProcess() {
  platform::ReplaceSignalSender(realSender);
  unkillablePid = 0;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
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
