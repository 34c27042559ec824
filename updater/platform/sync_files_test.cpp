/*
 * Runs SyncFiles and SyncFolders over existing and missing paths.
 */
#include "platform/sync_files.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(SyncFilesTest, FlushesEveryFileAndFailsWhenOneCannotBe) {
  testsupport::TempDir dir;
  std::vector<std::wstring> paths;
  // More files than the 16 flushers, so some thread must take several; the first file is empty.
  for (int i = 0; i < 40; ++i) {
    testsupport::WriteFile(dir.Path("f" + std::to_string(i)), std::string(i, 'x'));
    paths.push_back(dir.WPath("f" + std::to_string(i)));
  }
  EXPECT_TRUE(platform::SyncFiles(paths));
  EXPECT_TRUE(platform::SyncFiles({}));
  // The missing path sits mid-list, so later successes must not hide its failure.
  paths.insert(paths.begin() + 17, dir.WPath("missing"));
  EXPECT_FALSE(platform::SyncFiles(paths));
  EXPECT_FALSE(platform::SyncFiles({dir.WPath("missing")}));

  EXPECT_TRUE(platform::SyncFolders({dir.wpath(), dir.wpath()}));
  EXPECT_FALSE(platform::SyncFolders({dir.wpath(), dir.WPath("missing")}));
}

}  // namespace
