/*
 * Runs python3 children through posix_spawnp and polls waitpid without blocking, so that a time
 * limit can be checked between tries. RunHelper joins Spawn and Reap for a child that ends by
 * itself, while HelperProcess keeps a child's id from Start to Stop and learns its port from a
 * file the child writes. A pid_ of -1 means there is nothing to stop, so Stop may be called again,
 * as the destructor does.
 */
#include "helper_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "test_support.h"

extern char** environ;

namespace testsupport {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"python3"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must stay unchanged until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start python3");
  return pid;
}

// Waits for the process within `limit`; kills it when it takes longer.
// The exit status, or -1 when it had to be killed.
int Reap(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      // SIGKILL cannot be caught, so the blocking wait after it just collects the child and leaves
      // no zombie.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string HostPath(const std::string& path) { return path; }

int RunHelper(const std::vector<std::string>& args, std::chrono::seconds limit) { return Reap(Spawn(args), limit); }

int HelperProcess::Start(const std::vector<std::string>& args, const std::string& portFile) {
  pid_ = Spawn(args);
  auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (true) {
    // The file can exist before its text does, so an empty one means keep polling.
    if (auto text = ReadFile(portFile); text && !text->empty()) return std::stoi(*text);
    int status;
    bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended || std::chrono::steady_clock::now() > end) {
      // The child is already reaped and its id may be reused; -1 keeps Stop from signalling a
      // stranger.
      if (ended) pid_ = -1;
      Stop();
      throw std::runtime_error("cannot start " + args.front());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void HelperProcess::Stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  Reap(pid_, kStopLimit);
  pid_ = -1;
}

}  // namespace testsupport
