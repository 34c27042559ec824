#include "shell/update_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_capture.h"
#include "platform/text_convert.h"

#include "update_run_fixture.h"

namespace {

using runtest::fs::exists;
using testsupport::TempDir;

class UpdateRunTest : public runtest::UpdateRunFixture {};

TEST_F(UpdateRunTest, SilentModeRunsWithoutAWindowAndWaits) {
  release_.AddFile("a.dll", "A");
  release_.AddFile("skin/b.dll", "B");
  auto run = MakeRun("false");
  run->StartUpdate(nullptr);
  EXPECT_EQ(run->finalStatus(), UPDATE_OK);
  EXPECT_EQ(run->installFolder(), setup_.WPath("setup/lumora"));
  EXPECT_EQ(Installed("a.dll"), "A");
  EXPECT_EQ(Installed("skin/b.dll"), "B");
  EXPECT_EQ(run->progress().range(), 6);
  EXPECT_EQ(run->progress().count(), 0);  // no window, no message
}

TEST_F(UpdateRunTest, SilentModeReportsAnUnreachableServer) {
  auto run = MakeRun("false", "http://127.0.0.1:1/up");
  run->StartUpdate(nullptr);
  EXPECT_EQ(run->finalStatus(), UPDATE_ERR_MANIFEST);
  EXPECT_EQ(run->progress().range(), 100);
}

// The engine is freed in the silent modes too: its teardown removes the
// working folder that the run left without data.
TEST_F(UpdateRunTest, TheSilentRunFreesItsEngine) {
  release_.AddFile("a.dll", "A");
  auto run = MakeRun("false");
  run->StartUpdate(nullptr);
  EXPECT_TRUE(exists(WorkFolder()));
  run.reset();
  EXPECT_FALSE(exists(WorkFolder()));
  EXPECT_EQ(Installed("a.dll"), "A");
}

// The silent modes never end the client: one that cannot be ended, like any
// other, stops the run before anything is installed.
TEST_F(UpdateRunTest, ASilentRunInstallsNothingUnderAClientThatCannotBeEnded) {
  release_.AddFile("a.dll", "A");
  TempDir clientDir;
  int client = testsupport::StartNamedProcess(clientDir.path(), "lumora(x32).exe");
  UpdateStatus status;
  {
    testsupport::UnkillableProcess unkillable(client);
    auto run = MakeRun("false");
    run->StartUpdate(nullptr);
    status = run->finalStatus();
  }
  testsupport::StopProcess(client);
  EXPECT_EQ(status, UPDATE_ERR_MANIFEST);
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  EXPECT_TRUE(exists(WorkFolder() / "lmUpdateEnd.txt"));
}

// A run in a fresh process with no setup path: true when it stopped before
// writing or fetching anything and logged why.
bool RunWithoutSetupPath(const TempDir& empty) {
  setenv("XDG_CONFIG_HOME", empty.Path("config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", empty.Path("machine").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", empty.path().c_str(), 1);
  testsupport::LogCapture log;
  CUpdateRun run(L"http://127.0.0.1:1/up", L"", empty.WPath("base"), L"false");
  run.SetTiming({0, 0, 0});
  run.StartUpdate(nullptr);
  const std::vector<std::wstring> expected = {L"setup_path could not be read: nothing is installed",
                                              L"cause: cannot open " + empty.WPath("config/QUILLON/WORKDESK.conf")};
  for (const std::wstring& line : log.Messages()) std::fprintf(stderr, "%s\n", platform::WideToUtf8(line).c_str());
  return run.finalStatus() == UPDATE_ERR_NO_SETUP_PATH && run.installFolder().empty() && !run.WorkerStarted() &&
         log.Messages() == expected && runtest::fs::is_empty(empty.path());
}

TEST(UpdateRunDeathTest, WithoutASetupPathNothingIsWrittenAndTheRunFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the setup path anew
  TempDir empty;
  EXPECT_EXIT(std::_Exit(RunWithoutSetupPath(empty) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
