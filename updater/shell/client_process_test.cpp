#include "shell/client_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "log_capture.h"
#include "test_support.h"

namespace {

using testsupport::StartNamedProcess;
using testsupport::StopProcess;
using testsupport::TempDir;

TEST(ClientProcess, NothingFoundWithoutAClient) {
  EXPECT_EQ(FindClientProcesses(), L"");
  EXPECT_FALSE(IsClientRunning());
}

// Exactly the client's name (in any letter case where the file system ignores
// it); the log says which process it is.
TEST(ClientProcess, OnlyTheClientsExactNameCounts) {
#ifdef _WIN32
  constexpr bool kFoldsCase = true;
#else
  constexpr bool kFoldsCase = false;
#endif
  struct Case {
    const char* image;
    bool client;
  };
  const Case cases[] = {
      {"lumora(x32).exe", true},
      {"LUMORA(X32).EXE", kFoldsCase},
      {"MyLumora(x32).exe", false},
      {"lumora(x32).exe.bak", false},
      {"lumora.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    TempDir a;
    testsupport::LogCapture log;
    const int pid = StartNamedProcess(a.path(), c.image);
    EXPECT_EQ(FindClientProcesses(), c.client ? kClientDisplayEntry : L"");
    EXPECT_EQ(IsClientRunning(), c.client);
    const std::vector<std::wstring> expected = {L"cause: the client runs in this session: " +
                                                testsupport::W(c.image) + L" (process " + std::to_wstring(pid) + L")"};
    EXPECT_EQ(log.Messages(), c.client ? expected : std::vector<std::wstring>{});
    StopProcess(pid);
  }
  TempDir a, b;
  const int first = StartNamedProcess(a.path(), "lumora(x32).exe");
  const int second = StartNamedProcess(b.path(), "lumora(x32).exe");
  EXPECT_EQ(FindClientProcesses(), kClientDisplayEntry);  // once, however many run
  EXPECT_EQ(ClientProcesses().size(), 2u);
  StopProcess(first);
  StopProcess(second);
  EXPECT_FALSE(IsClientRunning());
}

TEST(ClientProcess, TerminateEndsEveryClientOfTheExactName) {
  TempDir a, b;
  int first = StartNamedProcess(a.path(), "lumora(x32).exe");
  int second = StartNamedProcess(b.path(), "lumora(x32).exe");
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
