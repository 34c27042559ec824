/*
 * Starts real programs through StartProgram and looks at what they leave on disk, then checks
 * where the registration program and programs on PATH are looked for. Each test has its own
 * temporary folder. The tests that run the command processor read its output as soon as
 * StartProgram returns, so they pass only if that call waited for the program to end.
 */
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/program_start.h"
#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;

// The system's command processor, of the test's own architecture.
std::wstring CommandProcessor() { return EnvironmentValue("ComSpec").value_or(L"cmd.exe"); }

TEST(ShellExecute, StartsAProgramInItsFolderAndWaitsForIt) {
  TempDir dir;
  // cmd.exe writes its starting folder into a file of that folder.
  auto pid = StartProgram({L"open", CommandProcessor(), L"/c cd > where.txt", dir.wpath(), false, true});
  ASSERT_TRUE(pid);
  ASSERT_GT(*pid, 0);
  auto where = testsupport::ReadFile(dir.Path("where.txt"));
  ASSERT_TRUE(where);
  // The cd command ends its line with CR LF, which is cut off before the comparison.
  EXPECT_EQ(where->substr(0, where->find_last_not_of("\r\n") + 1), dir.path());
}

TEST(ShellExecute, RunasStartsAProgramToo) {
  TempDir dir;
  // No blank stands before the ">", since echo would write it into the file.
  auto pid = StartProgram({L"runas", CommandProcessor(), L"/c echo x> runas.txt", dir.wpath(), false, true});
  ASSERT_TRUE(pid);
  EXPECT_EQ(testsupport::ReadFile(dir.Path("runas.txt")), "x\r\n");
}

TEST(ShellExecute, FailsForAMissingProgram) {
  TempDir dir;
  EXPECT_FALSE(StartProgram({L"open", dir.WPath("missing.exe"), L"", L""}));
  EXPECT_FALSE(StartProgram({L"open", L"", L"", L""}));
}

// The client's 32-bit regsvr32, whatever PATH says.
TEST(ShellExecute, RegistrationUsesTheSystemFoldersRegsvr32) {
  TempDir dir;
  // A decoy in the only folder on PATH: a search along PATH would find it first.
  testsupport::WriteFile(dir.Path("regsvr32.exe"), "MZ");
  testsupport::ScopedEnv path("PATH", dir.path());
  EXPECT_EQ(RegistrationProgram(), SystemFolder() + L"\\regsvr32.exe");
}

TEST(ShellExecute, FindOnPathSkipsRelativeEntries) {
  TempDir dir;
  testsupport::WriteFile(dir.Path("tool.exe"), "MZ");
  // The relative entry comes first, so the search has to pass over it and go on to the absolute
  // one.
  testsupport::ScopedEnv path("PATH", "relative;" + dir.path());
  EXPECT_EQ(FindOnPath(L"tool.exe"), dir.WPath("tool.exe"));
  EXPECT_EQ(FindOnPath(L"none.exe"), std::nullopt);
  EXPECT_EQ(FindOnPath(L"a\\tool.exe"), std::nullopt);
}

}  // namespace
}  // namespace platform
