#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::W;
using testsupport::WriteFile;

TEST(FileSystem, ExistenceCoversFilesFoldersAndDanglingLinks) {
  TempDir dir;
  WriteFile(dir.Path("f"), "x");
  ASSERT_EQ(symlink("missing", dir.Path("link").c_str()), 0);
  EXPECT_TRUE(PathExists(dir.WPath("f")));
  EXPECT_TRUE(PathExists(dir.wpath()));
  EXPECT_TRUE(PathExists(dir.WPath("link")));
  EXPECT_FALSE(PathExists(dir.WPath("none")));
  EXPECT_FALSE(PathExists(L""));
  EXPECT_TRUE(IsDirectory(dir.wpath()));
  EXPECT_FALSE(IsDirectory(dir.WPath("f")));
}

TEST(FileSystem, CreatesEveryMissingParent) {
  TempDir dir;
  std::wstring deep = dir.WPath("a/b/中文/d");
  EXPECT_TRUE(CreateFolderChain(deep));
  EXPECT_TRUE(IsDirectory(deep));
  EXPECT_TRUE(CreateFolderChain(deep));  // existing is fine
  WriteFile(dir.Path("file"), "");
  EXPECT_FALSE(CreateFolderChain(dir.WPath("file/sub")));
}

// A read-only file can be flushed too: the unpacked copy of a read-only entry is.
TEST(FileSystem, SyncFileAndSyncFolderTakeWhatTheirNamesSay) {
  TempDir dir;
  WriteFile(dir.Path("ro"), "x");
  chmod(dir.Path("ro").c_str(), 0444);
  EXPECT_TRUE(SyncFile(dir.WPath("ro")));
  EXPECT_FALSE(SyncFile(dir.WPath("none")));
  EXPECT_TRUE(SyncFolder(dir.wpath()));
  EXPECT_FALSE(SyncFolder(dir.WPath("ro")));
  EXPECT_FALSE(SyncFolder(dir.WPath("none")));
}

TEST(FileSystem, CreateFolderMakesOneLevelOnly) {
  TempDir dir;
  EXPECT_TRUE(CreateFolder(dir.WPath("one")));
  EXPECT_TRUE(IsDirectory(dir.WPath("one")));
  EXPECT_FALSE(CreateFolder(dir.WPath("one")));  // exists already
  EXPECT_FALSE(CreateFolder(dir.WPath("missing/two")));
  EXPECT_FALSE(PathExists(dir.WPath("missing")));
}

TEST(FileSystem, ListsNamesSizesAndDirectoryFlags) {
  TempDir dir;
  WriteFile(dir.Path("a.txt"), "hello");
  ASSERT_TRUE(CreateFolderChain(dir.WPath("sub")));
  ASSERT_EQ(symlink(dir.Path("sub").c_str(), dir.Path("link").c_str()), 0);
  auto list = ListFolder(dir.wpath());
  ASSERT_TRUE(list);
  std::sort(list->begin(), list->end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].name, L"a.txt");
  EXPECT_EQ((*list)[0].size, 5u);
  EXPECT_FALSE((*list)[0].isDirectory);
  EXPECT_EQ((*list)[1].name, L"link");
  EXPECT_FALSE((*list)[1].isDirectory);  // never followed
  EXPECT_TRUE((*list)[2].isDirectory);
  EXPECT_FALSE(ListFolder(dir.WPath("missing")));
  EXPECT_FALSE(ListFolder(dir.WPath("a.txt")));
}

TEST(FileSystem, RenameReplacesDeleteRemovesAndSizeReports) {
  TempDir dir;
  WriteFile(dir.Path("from"), "new");
  WriteFile(dir.Path("to"), "old content");
  EXPECT_TRUE(RenameFile(dir.WPath("from"), dir.WPath("to")));
  EXPECT_EQ(testsupport::ReadFile(dir.Path("to")), "new");
  EXPECT_EQ(FileSize(dir.WPath("to")), 3u);
  EXPECT_FALSE(FileSize(dir.WPath("from")));
  EXPECT_TRUE(DeleteFile(dir.WPath("to")));
  EXPECT_FALSE(DeleteFile(dir.WPath("to")));
}

TEST(FileSystem, MakeWritableRestoresTheOwnerWriteBit) {
  TempDir dir;
  WriteFile(dir.Path("ro"), "x");
  ASSERT_EQ(chmod(dir.Path("ro").c_str(), 0444), 0);
  EXPECT_TRUE(MakeWritable(dir.WPath("ro")));
  struct stat st;
  ASSERT_EQ(stat(dir.Path("ro").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(FileSystem, ReadabilityAndCurrentFolder) {
  TempDir dir;
  WriteFile(dir.Path("r"), "x");
  EXPECT_TRUE(IsReadable(dir.WPath("r")));
  EXPECT_FALSE(IsReadable(dir.WPath("missing")));
  EXPECT_FALSE(CurrentFolder().empty());
  EXPECT_EQ(CurrentFolder().front(), L'/');
}

}  // namespace
}  // namespace platform
