/*
 * Exercises File on regular files, on a pipe and, outside Windows, on the device /dev/full.
 * Results are checked through the handle, and in places also by reading the file again after Close
 * or through a second handle. The temporary File objects in the checks close themselves at the end
 * of their statement.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;

TEST(File, CreateTruncateWritesAndReadsBack) {
  TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "old old old");
  File f = File::Open(dir.WPath("f"), File::Mode::CreateTruncate);
  ASSERT_TRUE(f.IsOpen());
  // The 11 bytes written before are gone as soon as the file is open.
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Write("abc", 3), 3u);
  // Reading and writing share one position, which stands at 3 after the write.
  ASSERT_TRUE(f.Seek(0));
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 3);
  // At the end a read gives 0, not the -1 of an error.
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  EXPECT_TRUE(f.IsSeekable());
  EXPECT_TRUE(f.Close());
}

TEST(File, SetSizeCutsOffOrExtendsWithZeros) {
  TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "0123456789");
  File f = File::Open(dir.WPath("f"), File::Mode::ReadWrite);
  ASSERT_TRUE(f.SetSize(4));
  EXPECT_EQ(f.Size(), 4);
  ASSERT_TRUE(f.SetSize(6));
  ASSERT_TRUE(f.Close());
  // The length is passed because the two zero bytes would otherwise end the literal after "0123".
  EXPECT_EQ(testsupport::ReadFile(dir.Path("f")), std::string("0123\0\0", 6));
}

TEST(File, OpeningAMissingFileForReadingFails) {
  TempDir dir;
  EXPECT_FALSE(File::Open(dir.WPath("none"), File::Mode::Read).IsOpen());
  EXPECT_FALSE(File::Open(L"", File::Mode::Read).IsOpen());
  testsupport::WriteFile(dir.Path("exists"), "");
  // CreateNew refuses even an empty file that is already there.
  EXPECT_FALSE(File::Open(dir.WPath("exists"), File::Mode::CreateNew).IsOpen());
}

TEST(File, APipeIsNotSeekable) {
  testsupport::Pipe pipe = testsupport::MakePipe();
  EXPECT_FALSE(pipe.reader.IsSeekable());
  EXPECT_EQ(pipe.reader.Size(), -1);
  EXPECT_EQ(pipe.reader.Tell(), -1);
  EXPECT_EQ(pipe.writer.Write("ab", 2), 2u);
  // The reader sees the end only once the writing side is closed; with it open, the second read
  // would wait.
  pipe.writer.Close();
  char buf[4] = {};
  EXPECT_EQ(pipe.reader.Read(buf, sizeof buf), 2);
  EXPECT_EQ(pipe.reader.Read(buf, sizeof buf), 0);  // the writer has gone
}

// The owner's write permission is what both systems know (the read-only attribute).
TEST(File, ReadOnlyIsTheMissingOwnerWriteBit) {
  TempDir dir;
  File f = File::Open(dir.WPath("ro"), File::Mode::CreateNew, 0444);
  ASSERT_TRUE(f.IsOpen());
  // Permissions are checked when a file is opened, so the existing handle can still write.
  EXPECT_EQ(f.Write("x", 1), 1u);  // this handle was opened for writing
  EXPECT_EQ(f.Permissions(), 0444u);
  EXPECT_EQ(File::Open(dir.WPath("ro"), File::Mode::Read).Permissions(), 0444u);
  EXPECT_TRUE(f.SetPermissions(0644));
  EXPECT_EQ(f.Permissions(), 0644u);
}

TEST(File, SyncFlushesAnOpenFile) {
  TempDir dir;
  File f = File::Open(dir.WPath("s"), File::Mode::CreateTruncate);
  ASSERT_EQ(f.Write("data", 4), 4u);
  EXPECT_TRUE(f.Sync());
  // A default File holds no handle, and Sync reports failure.
  EXPECT_FALSE(File().Sync());
}

#ifndef _WIN32
TEST(File, AFullDiskGivesAShortWrite) {
  // Every write to this device fails with "no space left", which makes a full disk repeatable.
  File full = File::Open(L"/dev/full", File::Mode::ReadWrite);
  ASSERT_TRUE(full.IsOpen());
  EXPECT_LT(full.Write("data", 4), 4u);
}

TEST(File, CreatedFilesTakeTheGivenPermissions) {
  TempDir dir;
  File f = File::Open(dir.WPath("p"), File::Mode::CreateNew, 0600);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Permissions(), 0600u);
  EXPECT_TRUE(f.SetPermissions(0755));
  EXPECT_EQ(f.Permissions(), 0755u);
}
#endif

}  // namespace
}  // namespace platform
