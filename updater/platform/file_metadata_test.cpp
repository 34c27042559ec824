/*
 * Runs DescribeFile and SetFileTimes on real files in a temporary folder. Whatever is set through
 * the open file is read back through the same handle, so both directions of the time conversion
 * are checked against each other.
 */
#include "platform/file_metadata.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;

TEST(FileMetadata, DescribesSizeAndPermissions) {
  TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "12345");
  File f = File::Open(dir.WPath("f"), File::Mode::ReadWrite);
  // 0500 lets the owner read and run but not write.
  ASSERT_TRUE(f.SetPermissions(0500));
  FileMetadata m;
  ASSERT_TRUE(DescribeFile(f, m));
  EXPECT_EQ(m.size, 5u);
  EXPECT_TRUE(m.readOnly);
#ifndef _WIN32  // Windows has no such bit
  EXPECT_TRUE(m.ownerExecute);
#endif
  EXPECT_FALSE(m.isDirectory);
  ASSERT_TRUE(f.SetPermissions(0644));
  ASSERT_TRUE(DescribeFile(f, m));
  EXPECT_FALSE(m.readOnly);
  EXPECT_FALSE(m.ownerExecute);
}

TEST(FileMetadata, SetTimesAreReadBackAndZeroLeavesATimeAlone) {
  TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "x");
  File f = File::Open(dir.WPath("f"), File::Mode::ReadWrite);
  // The extra 1234500 units are 0.12345 s, so a conversion that kept whole seconds only would fail
  // the comparison below.
  FileTime access = UnixSecondsToFileTime(1000000000) + 1234500;
  FileTime modification = UnixSecondsToFileTime(1200000000);
  ASSERT_TRUE(SetFileTimes(f, access, modification));
  FileMetadata m;
  ASSERT_TRUE(DescribeFile(f, m));
  EXPECT_EQ(m.accessTime, access);
  EXPECT_EQ(m.modificationTime, modification);
  // The access time passed as 0 must keep its earlier value, fraction included.
  ASSERT_TRUE(SetFileTimes(f, 0, UnixSecondsToFileTime(1300000000)));
  ASSERT_TRUE(DescribeFile(f, m));
  EXPECT_EQ(m.accessTime, access);
  EXPECT_EQ(m.modificationTime, UnixSecondsToFileTime(1300000000));
}

TEST(FileMetadata, AClosedFileIsNotDescribed) {
  File none;
  FileMetadata m;
  EXPECT_FALSE(DescribeFile(none, m));
  EXPECT_FALSE(SetFileTimes(none, 1, 1));
}

}  // namespace
}  // namespace platform
