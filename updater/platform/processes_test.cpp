#include "platform/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "test_support.h"

namespace platform {
namespace {

// A copy of sleep(1) under another name, so that its image name is that name.
int StartNamed(const testsupport::TempDir& dir, const std::string& name) {
  std::filesystem::copy_file("/bin/sleep", dir.Path(name),
                             std::filesystem::copy_options::overwrite_existing);
  std::string path = dir.Path(name);
  pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200; ++i) {  // until exec has happened
    auto list = ListProcesses();
    if (std::any_of(list.begin(), list.end(), [&](auto& p) { return p.pid == pid && p.imageName == testsupport::W(name); }))
      break;
    usleep(10000);
  }
  return pid;
}

bool Running(int pid) {
  auto list = ListProcesses();
  return std::any_of(list.begin(), list.end(), [&](auto& p) { return p.pid == pid; }) &&
         waitpid(pid, nullptr, WNOHANG) == 0;
}

TEST(Processes, ListsOurselves) {
  auto list = ListProcesses();
  auto self = std::find_if(list.begin(), list.end(), [](auto& p) { return p.pid == getpid(); });
  ASSERT_NE(self, list.end());
  EXPECT_EQ(self->imageName, L"processes_test");
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.pid < b.pid; }));
}

TEST(Processes, KillsEveryProcessOfTheImageNameInAnyCase) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  int a = StartNamed(dir, "lumora(x32).exe");
  int b = StartNamed(other, "Lumora(X32).EXE");
  int keep = StartNamed(dir, "lumora.exe");
  KillProcessesByImageName(L"LUMORA(X32).EXE", 5000);
  EXPECT_FALSE(Running(a));
  EXPECT_FALSE(Running(b));
  EXPECT_TRUE(Running(keep));
  kill(keep, SIGKILL);
  waitpid(keep, nullptr, 0);
  waitpid(a, nullptr, 0);
  waitpid(b, nullptr, 0);
}

}  // namespace
}  // namespace platform
