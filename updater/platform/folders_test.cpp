/*
 * Checks the folder lookups against a temporary home and changed environment variables. The
 * documents test adds one source at a time, from the weakest to the strongest, so each step shows
 * that the new source beats those before it.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "test_support.h"

namespace platform {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(Folders, DocumentsFolderFollowsTheXdgOrder) {
  TempDir home;
  ASSERT_TRUE(CreateFolderChain(home.WPath(".config")));
  ScopedEnv h("HOME", home.path());
  // Without this variable the lookup reads .config under the temporary home.
  ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
  {
    ScopedEnv d("XDG_DOCUMENTS_DIR", std::nullopt);
    // No user-dirs.dirs exists yet, so the fallback under HOME answers.
    EXPECT_EQ(DocumentsFolder(), home.WPath("Documents"));
    testsupport::WriteFile(home.Path(".config/user-dirs.dirs"),
                           "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    EXPECT_EQ(DocumentsFolder(), home.WPath("文档"));
  }
  ScopedEnv d("XDG_DOCUMENTS_DIR", "/srv/docs");
  // The file is still there, but the variable is asked first.
  EXPECT_EQ(DocumentsFolder(), L"/srv/docs");
}

TEST(Folders, DocumentsFolderIsEmptyWithoutHome) {
  ScopedEnv d("XDG_DOCUMENTS_DIR", std::nullopt);
  ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
  // Without HOME neither a config path nor the fallback can be built.
  ScopedEnv h("HOME", std::nullopt);
  EXPECT_EQ(DocumentsFolder(), L"");
}

TEST(Folders, SystemFolderCanBeRedirected) {
  {
    ScopedEnv s("LMUPDATE_SYSTEM_DIR", std::nullopt);
    EXPECT_EQ(SystemFolder(), L"/usr/local/lib");
  }
  ScopedEnv s("LMUPDATE_SYSTEM_DIR", "/tmp/sys");
  EXPECT_EQ(SystemFolder(), L"/tmp/sys");
}

// Where this test program lies, whatever the working folder.
TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
  const std::wstring folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), L'/');
  EXPECT_TRUE(PathExists(folder + L"/folders_test"));
}

}  // namespace
}  // namespace platform
