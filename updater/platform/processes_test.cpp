#include "platform/processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

namespace platform {
namespace {

#ifdef _WIN32
constexpr bool kFoldsCase = true;
#else
constexpr bool kFoldsCase = false;
#endif

// Both views must agree that the process runs. ListProcesses leaves out zombies, so a killed child
// that has not been reaped yet does not count as running.
bool Running(int pid) {
  auto list = ListProcesses();
  return std::any_of(list.begin(), list.end(), [&](auto& p) { return p.pid == pid; }) &&
         testsupport::ProcessRunning(pid);
}

TEST(Processes, ListsOurselves) {
  auto list = ListProcesses();
  const int pid = testsupport::CurrentProcessId();
  auto self = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.pid == pid; });
  ASSERT_NE(self, list.end());
  EXPECT_EQ(self->imageName, std::wstring(L"processes_test") + testsupport::kProgramSuffix);
  EXPECT_TRUE(self->inThisSession);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.pid < b.pid; }));
}

// Exactly the name, in any letter case where the file system ignores it.
TEST(Processes, KillsTheProcessesOfTheImageName) {
  testsupport::TempDir dir, other, third;
  struct Case {
    int pid;
    bool ended;
  };
  const Case cases[] = {
      {testsupport::StartNamedProcess(dir.path(), "lumora(x32).exe"), true},
      {testsupport::StartNamedProcess(other.path(), "Lumora(X32).EXE"), kFoldsCase},
      {testsupport::StartNamedProcess(dir.path(), "lumora.exe"), false},
      {testsupport::StartNamedProcess(third.path(), "oldlumora(x32).exe"), false},
  };
  EXPECT_TRUE(KillProcessesByImageName(L"lumora(x32).exe", 5000));
  for (const Case& c : cases) {
    EXPECT_EQ(Running(c.pid), !c.ended) << c.pid;
    testsupport::StopProcess(c.pid);
  }
}

// Waiting for a process that refused the signal would only hold the caller.
TEST(Processes, AProcessThatRefusesTheSignalIsNotWaitedFor) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  int refusing = testsupport::StartNamedProcess(dir.path(), "lumora(x32).exe");
  int ending = testsupport::StartNamedProcess(other.path(), "lumora(x32).exe");
  bool allTook;
  auto start = std::chrono::steady_clock::now();
  {
    testsupport::UnkillableProcess unkillable(refusing);
    allTook = KillProcessesByImageName(L"lumora(x32).exe", 60000);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(allTook);
  EXPECT_TRUE(Running(refusing));
  EXPECT_FALSE(Running(ending));
  for (int pid : {refusing, ending}) testsupport::StopProcess(pid);
}

#ifndef _WIN32
// A copy of sleep named `name` in `folder`, started in a session of its own:
// a login session when `login` (root may give an unset login id once, and the
// kernel then opens a new audit session), else a process session (setsid).
int StartInOwnSession(const std::string& folder, const std::string& name, bool login) {
  const std::string path = folder + "/" + name;
  std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing);
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    bool moved = false;
    if (login) {
      std::ofstream loginuid("/proc/self/loginuid");
      loginuid << getuid();
      loginuid.close();
      moved = static_cast<bool>(loginuid);
    } else {
      moved = setsid() >= 0;
    }
    const char answer = moved ? '1' : '0';
    if (write(ready[1], &answer, 1) != 1) _exit(126);
    execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  char answer = '0';
  const bool told = read(ready[0], &answer, 1) == 1;
  close(ready[0]);
  if (!told || answer != '1') {
    testsupport::StopProcess(pid);
    return -1;
  }
  std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  for (int i = 0; i < 500 && std::filesystem::read_symlink(exe).string() != path; ++i) usleep(10000);
  return pid;
}

bool InThisSession(int pid) {
  for (const ProcessEntry& p : ListProcesses())
    if (p.pid == pid) return p.inThisSession;
  ADD_FAILURE() << pid << " is not listed";
  return false;
}

// Without a login session of our own (containers, this test's own process
// as a rule) a process session stands for it.
TEST(Processes, AnotherProcessSessionsClientIsNeitherOursNorEnded) {
  std::ifstream own("/proc/self/sessionid");
  unsigned long session = 0;
  own >> session;
  if (own && session != 4294967295ul) GTEST_SKIP() << "this process has a login session; the next test covers it";
  testsupport::TempDir dir, other;
  const int ours = testsupport::StartNamedProcess(dir.path(), "lumora(x32).exe");
  const int theirs = StartInOwnSession(other.path(), "lumora(x32).exe", false);
  ASSERT_GT(theirs, 0);
  EXPECT_TRUE(InThisSession(ours));
  EXPECT_FALSE(InThisSession(theirs));
  EXPECT_TRUE(KillProcessesByImageName(L"lumora(x32).exe", 5000));
  EXPECT_FALSE(Running(ours));
  EXPECT_TRUE(Running(theirs));
  for (int pid : {ours, theirs}) testsupport::StopProcess(pid);
}

// Two login sessions, as two users of one machine have: a forked child takes
// one of its own (root only, while the login id is unset) and looks from there.
TEST(ProcessesDeathTest, AnotherLoginSessionsClientIsNeitherOursNorEnded) {
  std::ifstream ownLogin("/proc/self/loginuid");
  unsigned long loginId = 0;
  ownLogin >> loginId;
  if (getuid() != 0 || !ownLogin || loginId != 4294967295ul)
    GTEST_SKIP() << "only root with an unset login id can open login sessions";
  testsupport::TempDir dir, other;
  EXPECT_EXIT(
      {
        {
          std::ofstream loginuid("/proc/self/loginuid");
          loginuid << getuid();
          loginuid.close();
          if (!loginuid) {
            std::fprintf(stderr, "no login session can be made here\n");
            std::_Exit(0);
          }
        }
        const int ours = testsupport::StartNamedProcess(dir.path(), "lumora(x32).exe");  // same login session
        const int theirs = StartInOwnSession(other.path(), "lumora(x32).exe", true);
        const bool seen = theirs > 0 && InThisSession(ours) && !InThisSession(theirs);
        const bool killed = KillProcessesByImageName(L"lumora(x32).exe", 5000) && !Running(ours) && Running(theirs);
        for (int pid : {ours, theirs}) testsupport::StopProcess(pid);
        std::fprintf(stderr, "%s\n", seen && killed ? "only ours ended" : "wrong");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^only ours ended\n$");
}
#endif

}  // namespace
}  // namespace platform
