#include "shell/update_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "platform/text_convert.h"
#include "update_run_fixture.h"

namespace {

using runtest::fs::exists;
using runtest::WriteFile;
namespace fs = runtest::fs;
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
  // Two published files give a range of 6; a run that gets no manifest, as in the next test, shows
  // 100.
  EXPECT_EQ(run->progress().range(), 6);
  EXPECT_EQ(run->progress().count(), 0);  // no window, no message
}

TEST_F(UpdateRunTest, SilentModeReportsAnUnreachableServer) {
  // Nothing is expected to listen on loopback port 1, so the very first fetch, the manifest, fails
  // without leaving the machine.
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
  // The run still owns its engine here, so the folder stays until reset() destroys both.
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
  // Kept outside the block because the run is gone by the time the status is checked.
  UpdateStatus status;
  {
    // Declared before the run and closed with the block, so the protection outlasts the run but is
    // lifted before StopProcess has to end the client.
    testsupport::UnkillableProcess unkillable(client);
    auto run = MakeRun("false");
    run->StartUpdate(nullptr);
    status = run->finalStatus();
  }
  testsupport::StopProcess(client);
  // The same status as an unreachable server; only the failed phase in the summary, "copy" instead
  // of "manifest", tells the two apart.
  EXPECT_EQ(status, UPDATE_ERR_MANIFEST);
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  // The engine has been torn down by now, and its working folder survived because it was not left
  // without data.
  EXPECT_TRUE(exists(WorkFolder() / "lmUpdateEnd.txt"));
}

// The run's last log line: its ending, the phase it stopped in, what it moved.
enum class Breakage { None, NoServer, PackageMissing, PackageNoArchive, FolderInTheWay, ClientRunning };
// Every transfer's body counts: all that was served, nothing, or the manifest
// and what else arrived before the run stopped.
enum class Fetched { All, Nothing, ManifestAtLeast };

struct SummaryCase {
  const char* name;
  const char* mode;
  Breakage breakage;
  const wchar_t* head;  // up to the wall time
  // Files put in place before the run stopped. With a folder in the way of b.dll the count is 1:
  // a.dll went in first.
  unsigned long long installed;
  Fetched fetched;
};

class RunSummaryTest : public runtest::UpdateRunFixture, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(RunSummaryTest, TheRunsLastLogLineSumsItUp) {
  const SummaryCase& c = GetParam();
  release_.AddFile("a.dll", "A");
  release_.AddFile("b.dll", std::string(5000, 'B'));
  release_.Publish();
  const std::string www = dir_.Path("www") + "/";
  std::string source;
  switch (c.breakage) {
    case Breakage::None:
    case Breakage::ClientRunning: break;
    case Breakage::NoServer: source = "http://127.0.0.1:1/up"; break;
    case Breakage::PackageMissing: fs::remove(www + "b.dll.acm"); break;
    case Breakage::PackageNoArchive: WriteFile(www + "b.dll.acm", "no archive"); break;
    case Breakage::FolderInTheWay: fs::create_directories(setup_.Path("setup/lumora/b.dll/in")); break;
  }
  std::uint64_t served = 0;
  for (const char* name : {"Update.ini", "a.dll.acm", "b.dll.acm"})
    if (fs::exists(www + name)) served += fs::file_size(www + name);

  TempDir clientDir;
  const bool client = c.breakage == Breakage::ClientRunning;
  const int pid = client ? testsupport::StartNamedProcess(clientDir.path(), "lumora(x32).exe") : 0;
  std::vector<std::wstring> messages;
  {
    std::optional<testsupport::UnkillableProcess> unkillable;
    if (client) unkillable.emplace(pid);
    testsupport::LogCapture log;
    std::unique_ptr<CUpdateRun> run = MakeRun(c.mode, source);
    run->SetPrompts({[](const std::wstring&) { return true; }, [](const std::wstring&) {}});
    run->StartUpdate(nullptr);
    run->JoinWorker();
    messages = log.Messages();
  }
  if (client) testsupport::StopProcess(pid);

  ASSERT_FALSE(messages.empty());
  const std::wstring& last = messages.back();
  // The log names the process that kept the files from being installed.
  if (client) {
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2],
              std::wstring(c.mode == std::string("true") ? L"cause: the client could not be ended: "
                                                         : L"cause: the client runs in this session: ") +
                  L"lumora(x32).exe (process " + std::to_wstring(pid) + L")");
  }
  ASSERT_EQ(last.rfind(std::wstring(c.head) + L", wall time ", 0), 0u) << platform::WideToUtf8(last);
  unsigned long long ms = 0, bytes = 0, installed = 0;
  ASSERT_EQ(std::swscanf(last.c_str() + std::wcslen(c.head),
                         L", wall time %llu ms, %llu bytes downloaded, %llu files installed", &ms, &bytes, &installed),
            3)
      << platform::WideToUtf8(last);
  EXPECT_EQ(installed, c.installed);
  EXPECT_LT(ms, 60000u);
  EXPECT_EQ(last.find(L"release serial"), std::wstring::npos);  // no key here
  switch (c.fetched) {
    case Fetched::All: EXPECT_EQ(bytes, served); break;
    case Fetched::Nothing: EXPECT_EQ(bytes, 0u); break;
    case Fetched::ManifestAtLeast: EXPECT_GE(bytes, fs::file_size(www + "Update.ini")); break;
  }
  EXPECT_LE(bytes, served);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunSummaryTest,
    ::testing::Values(
        SummaryCase{"success", "false", Breakage::None, L"summary: status 0 UPDATE_OK, failed phase none", 2,
                    Fetched::All},
        SummaryCase{"no_server", "false", Breakage::NoServer,
                    L"summary: status 1 UPDATE_ERR_MANIFEST, failed phase manifest", 0, Fetched::Nothing},
        SummaryCase{"package_missing", "false", Breakage::PackageMissing,
                    L"summary: status 2 UPDATE_ERR_DOWNLOAD, failed phase download", 0,
                    Fetched::ManifestAtLeast},
        SummaryCase{"package_no_archive", "false", Breakage::PackageNoArchive,
                    L"summary: status 3 UPDATE_ERR_UNPACK, failed phase unpack", 0, Fetched::All},
        SummaryCase{"folder_in_the_way", "false", Breakage::FolderInTheWay,
                    L"summary: status 4 UPDATE_ERR_COPY, failed phase copy", 0, Fetched::All},
        SummaryCase{"client_running_silent", "false", Breakage::ClientRunning,
                    L"summary: status 1 UPDATE_ERR_MANIFEST, failed phase copy", 0, Fetched::All},
        SummaryCase{"client_not_ended_windowed", "true", Breakage::ClientRunning,
                    L"summary: status 5 UPDATE_ERR_CLIENT_RUNNING, failed phase close the client", 0,
                    Fetched::Nothing}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// A run in a fresh process with no setup path: true when it stopped before
// writing or fetching anything and logged why.
bool RunWithoutSetupPath(const TempDir& empty) {
  // Configuration, documents and base folder all lie under the one empty folder, so anything the
  // run writes there shows up in the final is_empty check.
  setenv("XDG_CONFIG_HOME", empty.Path("config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", empty.Path("machine").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", empty.path().c_str(), 1);
  testsupport::LogCapture log;
  CUpdateRun run(L"http://127.0.0.1:1/up", L"", empty.WPath("base"), L"false");
  run.SetTiming({0, 0, 0});
  run.StartUpdate(nullptr);
  const std::vector<std::wstring> expected = {L"setup_path could not be read: nothing is installed",
                                              L"cause: cannot open " + empty.WPath("config/QUILLON/WORKDESK.conf")};
  // Printed so that a failure in the child process can be understood from its error output.
  for (const std::wstring& line : log.Messages()) std::fprintf(stderr, "%s\n", platform::WideToUtf8(line).c_str());
  // The run's summary follows them.
  std::vector<std::wstring> messages = log.Messages();
  // The summary is matched by its beginning only, since its wall time varies, and then removed so
  // that the two lines before it can be compared exactly.
  const bool summed = messages.size() == 3 &&
                      messages[2].rfind(L"summary: status 6 UPDATE_ERR_NO_SETUP_PATH, failed phase setup path, ", 0) == 0;
  if (summed) messages.pop_back();
  return run.finalStatus() == UPDATE_ERR_NO_SETUP_PATH && run.installFolder().empty() && !run.WorkerStarted() &&
         summed && messages == expected && runtest::fs::is_empty(empty.path());
}

TEST(UpdateRunDeathTest, WithoutASetupPathNothingIsWrittenAndTheRunFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the setup path anew
  TempDir empty;
  // The child's verdict travels as its exit code, 0 for true; _Exit ends it there without running
  // static destructors.
  EXPECT_EXIT(std::_Exit(RunWithoutSetupPath(empty) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
