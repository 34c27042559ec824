#include "platform/write_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;

TEST(WriteAccess, AWritableFolderPassesAndKeepsNothing) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("install")));
  for (const char* folder : {"install", "install/not/yet"}) {
    SCOPED_TRACE(folder);
    std::wstring cause = L"stale";
    EXPECT_TRUE(CanChangeFilesIn(dir.WPath(folder), cause));
    EXPECT_EQ(ListFolder(dir.WPath("install"))->size(), 0u);  // not even the folders to come
  }
}

// As a standard user, where root would ignore the folder's mode: the probe
// runs as "nobody" in a forked child.
TEST(WriteAccessDeathTest, AFolderThatRefusesSaysWhereAndWhy) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("install")));
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.Path("install").c_str(), 0555), 0);
  for (const char* folder : {"install", "install/not/yet"}) {
    SCOPED_TRACE(folder);
    EXPECT_EXIT(
        {
          constexpr uid_t kNobody = 65534;
          if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::_Exit(2);
          std::wstring cause;
          const bool allowed = CanChangeFilesIn(dir.WPath(folder), cause);
          std::fprintf(stderr, "%s\n", WideToUtf8(cause).c_str());
          std::_Exit(allowed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "^cannot create a file in " + dir.Path("install") + ": Permission denied\n$");
  }
  EXPECT_EQ(ListFolder(dir.WPath("install"))->size(), 0u);
  chmod(dir.Path("install").c_str(), 0755);
}

}  // namespace
}  // namespace platform
