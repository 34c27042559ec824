/*
 * Tests finding, ending and starting the client with real processes, started under chosen image
 * names from temporary folders. The search takes no folder, so a client that happens to run on the
 * machine would make the checks for an empty result fail.
 */
#include "shell/client_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_support.h"

namespace {

using testsupport::StartNamedProcess;
using testsupport::StopProcess;
using testsupport::TempDir;

TEST(ClientProcess, NothingFoundWithoutAClient) {
  EXPECT_EQ(FindClientProcesses(), L"");
  EXPECT_FALSE(IsClientRunning());
}

TEST(ClientProcess, MatchesTheImageNameAsASubstringInAnyCase) {
  TempDir a, b;
  int first = StartNamedProcess(a.path(), "lumora(x32).exe");
  int second = StartNamedProcess(b.path(), "MyLumora(X32).Exe");
  EXPECT_EQ(FindClientProcesses(), kClientDisplayEntry);  // once, however many run
  EXPECT_TRUE(IsClientRunning());
  StopProcess(first);
  EXPECT_TRUE(IsClientRunning());  // MyLumora(x32).exe counts too
  StopProcess(second);
  EXPECT_FALSE(IsClientRunning());
}

TEST(ClientProcess, TheLauncherIsNotTheClient) {
  TempDir a;
  // "LUMORA.EXE" does not contain "LUMORA(X32).EXE", so a running launcher must not bring up the
  // prompt.
  int launcher = StartNamedProcess(a.path(), "lumora.exe");
  EXPECT_EQ(FindClientProcesses(), L"");
  StopProcess(launcher);
}

TEST(ClientProcess, TerminateEndsEveryClientOfTheExactName) {
  // Two folders, because names that differ only in case would be one file where the file system
  // ignores case.
  TempDir a, b;
  int first = StartNamedProcess(a.path(), "lumora(x32).exe");
  int second = StartNamedProcess(b.path(), "LUMORA(X32).EXE");
  TerminateClientProcesses();
  EXPECT_EQ(FindClientProcesses(), L"");
  StopProcess(first);
  StopProcess(second);
}

TEST(ClientProcess, LaunchStartsTheLauncherInTheInstallationFolder) {
  TempDir install;
  testsupport::WriteWorkingFolderRecorder(install.path(), "lumora.exe");
  LaunchClient(install.wpath());
  // LaunchClient gives nothing to wait on, so the file is polled for at most 500 * 10 ms, about
  // five seconds.
  for (int i = 0; i < 500 && !testsupport::ReadFile(install.Path("started")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testsupport::ReadFile(install.Path("started")), install.path() + "\n");
  LaunchClient(install.WPath("missing"));  // not reported, must not throw
}

}  // namespace
