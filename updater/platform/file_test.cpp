#include "platform/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;

TEST(File, CreateTruncateWritesAndReadsBack) {
  TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "old old old");
  File f = File::Open(dir.WPath("f"), File::Mode::CreateTruncate);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Write("abc", 3), 3u);
  ASSERT_TRUE(f.Seek(0));
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 3);
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  EXPECT_TRUE(f.IsSeekable());
  EXPECT_TRUE(f.Close());
}

TEST(File, OpeningAMissingFileForReadingFails) {
  TempDir dir;
  EXPECT_FALSE(File::Open(dir.WPath("none"), File::Mode::Read).IsOpen());
  EXPECT_FALSE(File::Open(L"", File::Mode::Read).IsOpen());
  testsupport::WriteFile(dir.Path("exists"), "");
  EXPECT_FALSE(File::Open(dir.WPath("exists"), File::Mode::CreateNew).IsOpen());
}

TEST(File, AFullDiskGivesAShortWrite) {
  File full = File::Open(L"/dev/full", File::Mode::ReadWrite);
  ASSERT_TRUE(full.IsOpen());
  EXPECT_LT(full.Write("data", 4), 4u);
}

TEST(File, APipeIsNotSeekable) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  File reader(fds[0]), writer(fds[1]);
  EXPECT_FALSE(reader.IsSeekable());
  EXPECT_EQ(reader.Size(), -1);
}

TEST(File, CreatedFilesTakeTheGivenPermissions) {
  TempDir dir;
  File f = File::Open(dir.WPath("p"), File::Mode::CreateNew, 0600);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Permissions(), 0600u);
  EXPECT_TRUE(f.SetPermissions(0755));
  EXPECT_EQ(f.Permissions(), 0755u);
}

}  // namespace
}  // namespace platform
