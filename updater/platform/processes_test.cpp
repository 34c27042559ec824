/*
 * Tests the process list and the killing by image name on real child processes. Each test starts
 * its own processes from temporary folders, kills by name, looks at who is left, and finally stops
 * every process it started, the survivors included.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "test_support.h"

namespace platform {
namespace {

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
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.pid < b.pid; }));
}

TEST(Processes, KillsEveryProcessOfTheImageNameInAnyCase) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  int a = testsupport::StartNamedProcess(dir.path(), "lumora(x32).exe");
  // The second folder keeps the two programs apart, since their names differ only in letter case.
  int b = testsupport::StartNamedProcess(other.path(), "Lumora(X32).EXE");
  // A similar name without "(x32)" must survive, which shows that the whole name is compared and
  // not just its beginning.
  int keep = testsupport::StartNamedProcess(dir.path(), "lumora.exe");
  EXPECT_TRUE(KillProcessesByImageName(L"LUMORA(X32).EXE", 5000));
  EXPECT_FALSE(Running(a));
  EXPECT_FALSE(Running(b));
  EXPECT_TRUE(Running(keep));
  for (int pid : {keep, a, b}) testsupport::StopProcess(pid);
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
  // The limit passed is 60 seconds. Ending within 30 shows that the refusing process, which goes
  // on running, was not among those waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(allTook);
  EXPECT_TRUE(Running(refusing));
  EXPECT_FALSE(Running(ending));
  for (int pid : {refusing, ending}) testsupport::StopProcess(pid);
}

}  // namespace
}  // namespace platform
