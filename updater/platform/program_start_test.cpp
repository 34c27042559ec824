/*
 * Tests the choice of verb, the start of programs and documents, and the search on $PATH. Small
 * shell scripts stand in for the programs; they write their folder and arguments to a file, which
 * the test compares after the start. The requests whose output is read set the wait flag, since
 * the file may otherwise be incomplete.
 */
#include "platform/program_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

namespace platform {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// A script that records its folder and arguments, one per line.
void WriteRecorder(const std::string& path, const std::string& out) {
  // The single '>' starts the file anew with the folder, and each argument is then appended with
  // '>>'.
  testsupport::WriteFile(path, "#!/bin/sh\npwd > '" + out + "'\nfor a in \"$@\"; do echo \"$a\" >> '" +
                                   out + "'; done\n");
  // Without the execute bits StartProgram would treat the script as a document.
  chmod(path.c_str(), 0755);
}

TEST(ProgramStart, VerbFollowsVersionProductAndKind) {
  struct Case {
    int major, product;
    bool isProgram;
    const wchar_t* verb;
  } cases[] = {
      {6, VER_NT_WORKSTATION, true, L"runas"}, {10, VER_NT_WORKSTATION, true, L"runas"},
      {5, VER_NT_WORKSTATION, true, L"open"},  {6, VER_NT_SERVER, true, L"open"},
      {6, 2, true, L"runas"},                  {6, VER_NT_WORKSTATION, false, L"open"},
  };
  // The row with product type 2 expects "runas", while the server row with the same major version
  // expects "open".
  for (const Case& c : cases)
    EXPECT_EQ(ChooseVerb({c.major, c.product}, c.isProgram), c.verb) << c.major << " " << c.product;
  EXPECT_GT(GetOsVersion().majorVersion, 0);
  EXPECT_EQ(GetOsVersion().productType, VER_NT_WORKSTATION);
}

TEST(ProgramStart, StartsAnExecutableWithSplitArgumentsInItsFolder) {
  TempDir dir;
  WriteRecorder(dir.Path("tool.exe"), dir.Path("out"));
  // The raw text splits into three arguments: the quotes keep "a b" together, the backslash in c\d
  // stays because no quote follows it, and \" becomes a plain quote.
  auto pid = StartProgram({L"runas", dir.WPath("tool.exe"), LR"("a b" c\d "e\"f")", dir.wpath(), false, true});
  ASSERT_TRUE(pid);
  EXPECT_EQ(ReadFile(dir.Path("out")), dir.path() + "\na b\nc\\d\ne\"f\n");
}

TEST(ProgramStart, OtherFilesGoToXdgOpen) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("bin").c_str(), 0755), 0);
  WriteRecorder(dir.Path("bin/xdg-open"), dir.Path("out"));
  testsupport::WriteFile(dir.Path("notes.txt"), "text");
  // The script still runs with this PATH, because its first line names /bin/sh by its full path
  // and pwd and echo are built into the shell.
  testsupport::ScopedEnv path("PATH", dir.Path("bin"));
  auto pid = StartProgram({L"open", dir.WPath("notes.txt"), L"ignored", dir.wpath(), false, true});
  ASSERT_TRUE(pid);
  // The only argument recorded is the file's path, so "ignored" was not passed on.
  EXPECT_EQ(ReadFile(dir.Path("out")), dir.path() + "\n" + dir.Path("notes.txt") + "\n");
  // An xdg-open is on PATH here, so it is the missing file that makes this fail.
  EXPECT_FALSE(StartProgram({L"open", dir.WPath("missing.txt"), L"", L""}));
}

TEST(ProgramStart, FailsForAMissingFolderOrProgram) {
  TempDir dir;
  WriteRecorder(dir.Path("tool"), dir.Path("out"));
  // The program itself is executable; only the starting folder is wrong.
  EXPECT_FALSE(StartProgram({L"open", dir.WPath("tool"), L"", dir.WPath("no/such/folder")}));
  EXPECT_FALSE(StartProgram({L"open", L"", L"", L""}));
}

TEST(ProgramStart, FindOnPathSkipsRelativeEntries) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("bin").c_str(), 0755), 0);
  WriteRecorder(dir.Path("bin/regsvr32.exe"), dir.Path("out"));
  testsupport::WriteFile(dir.Path("bin/plain"), "not executable");
  // The relative entry comes first, so the search must pass over it and go on.
  testsupport::ScopedEnv path("PATH", "relative:" + dir.Path("bin"));
  EXPECT_EQ(FindOnPath(L"regsvr32.exe"), dir.WPath("bin/regsvr32.exe"));
  EXPECT_EQ(FindOnPath(L"plain"), std::nullopt);
  // This file exists under the test's folder, but a name with a slash is refused before any
  // search.
  EXPECT_EQ(FindOnPath(L"bin/regsvr32.exe"), std::nullopt);
}

}  // namespace
}  // namespace platform
