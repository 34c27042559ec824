/*
 * Runs the path helpers against real files, folders and links in temporary folders, a fresh one
 * for each test that needs it. Most tests pair a success with the nearest failure, such as a
 * missing path or a file where a folder is needed, because the helpers report nothing beyond
 * success or failure. The tests that create symbolic links are left out on Windows.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>

#include "platform/file.h"
#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::W;
using testsupport::WriteFile;

TEST(FileSystem, ExistenceCoversFilesAndFolders) {
  TempDir dir;
  WriteFile(dir.Path("f"), "x");
  EXPECT_TRUE(PathExists(dir.WPath("f")));
  EXPECT_TRUE(PathExists(dir.wpath()));
  EXPECT_FALSE(PathExists(dir.WPath("none")));
  // An empty path is refused before any system call.
  EXPECT_FALSE(PathExists(L""));
  EXPECT_TRUE(IsDirectory(dir.wpath()));
  EXPECT_FALSE(IsDirectory(dir.WPath("f")));
}

TEST(FileSystem, CreatesEveryMissingParent) {
  TempDir dir;
  // The non-ASCII part takes the path through the conversion to the system's encoding.
  std::wstring deep = dir.WPath("a/b/中文/d");
  EXPECT_TRUE(CreateFolderChain(deep));
  EXPECT_TRUE(IsDirectory(deep));
  EXPECT_TRUE(CreateFolderChain(deep));  // existing is fine
  WriteFile(dir.Path("file"), "");
  // Making "file" reports that it exists, which is tolerated; making "sub" below a plain file is
  // what fails.
  EXPECT_FALSE(CreateFolderChain(dir.WPath("file/sub")));
}

// A read-only file can be flushed too: the unpacked copy of a read-only entry is.
TEST(FileSystem, SyncFileAndSyncFolderTakeWhatTheirNamesSay) {
  TempDir dir;
  WriteFile(dir.Path("ro"), "x");
  // 0444 takes write permission from everyone, so a sync that opened the file for writing would
  // fail for an ordinary user.
  chmod(dir.Path("ro").c_str(), 0444);
  EXPECT_TRUE(SyncFile(dir.WPath("ro")));
  EXPECT_FALSE(SyncFile(dir.WPath("none")));
  EXPECT_TRUE(SyncFolder(dir.wpath()));
  // The file exists and can be read; it is refused only because it is not a folder.
  EXPECT_FALSE(SyncFolder(dir.WPath("ro")));
  EXPECT_FALSE(SyncFolder(dir.WPath("none")));
}

// Sizes around the limit, small and past the buffer's first doublings.
TEST(FileSystem, ReadsASmallFileWholeUpToItsLimit) {
  struct Case {
    std::size_t size;
    std::size_t limit;
    bool read;
  };
  // The limit is inclusive: 65536 bytes under 65536 are read, 65537 are not. An empty file under a
  // limit of 0 is read as an empty string, not reported as a failure.
  const Case cases[] = {{0, 0, true},           {1, 0, false},         {92, 4 << 20, true},
                        {65536, 65536, true},   {65537, 65536, false}, {300000, 4 << 20, true},
                        {300000, 299999, false}, {131072, 131072, true}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " under " << c.limit);
    std::string content(c.size, '\0');
    // i * 31 alone repeats every 256 bytes; i / 997 shifts the pattern as it goes, so blocks that
    // were lost, repeated or swapped at round sizes show up.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + i / 997);
    WriteFile(dir.Path("f"), content);
    const auto read = ReadSmallFile(dir.WPath("f"), c.limit);
    ASSERT_EQ(read.has_value(), c.read);
    if (c.read) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing up to 300000 bytes.
      EXPECT_TRUE(*read == content);
    }
  }
  EXPECT_FALSE(ReadSmallFile(dir.WPath("none"), 10).has_value());
}

TEST(FileSystem, CreateFolderMakesOneLevelOnly) {
  TempDir dir;
  EXPECT_TRUE(CreateFolder(dir.WPath("one")));
  EXPECT_TRUE(IsDirectory(dir.WPath("one")));
  EXPECT_FALSE(CreateFolder(dir.WPath("one")));  // exists already
  EXPECT_FALSE(CreateFolder(dir.WPath("missing/two")));
  // The failed call must not have made the parent on the way.
  EXPECT_FALSE(PathExists(dir.WPath("missing")));
}

TEST(FileSystem, RenameReplacesDeleteRemovesAndSizeReports) {
  TempDir dir;
  WriteFile(dir.Path("from"), "new");
  WriteFile(dir.Path("to"), "old content");
  EXPECT_TRUE(RenameFile(dir.WPath("from"), dir.WPath("to")));
  EXPECT_EQ(testsupport::ReadFile(dir.Path("to")), "new");
  // 3 is the length of "new"; the replaced content had 11 bytes.
  EXPECT_EQ(FileSize(dir.WPath("to")), 3u);
  EXPECT_FALSE(FileSize(dir.WPath("from")));
  EXPECT_TRUE(DeleteFile(dir.WPath("to")));
  // The second deletion finds nothing and reports that.
  EXPECT_FALSE(DeleteFile(dir.WPath("to")));
}

TEST(FileSystem, ListsNamesSizesAndDirectoryFlags) {
  TempDir dir;
  WriteFile(dir.Path("a.txt"), "hello");
  ASSERT_TRUE(CreateFolderChain(dir.WPath("sub")));
  auto list = ListFolder(dir.wpath());
  ASSERT_TRUE(list);
  // The system lists entries in no particular order, so they are sorted before being compared by
  // index.
  std::sort(list->begin(), list->end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, L"a.txt");
  EXPECT_EQ((*list)[0].size, 5u);
  EXPECT_FALSE((*list)[0].isDirectory);
  EXPECT_EQ((*list)[1].name, L"sub");
  EXPECT_TRUE((*list)[1].isDirectory);
  EXPECT_FALSE(ListFolder(dir.WPath("missing")));
  // A plain file cannot be listed, which differs from an empty folder's empty list.
  EXPECT_FALSE(ListFolder(dir.WPath("a.txt")));
}

TEST(FileSystem, MakeWritableClearsReadOnly) {
  TempDir dir;
  ASSERT_TRUE(File::Open(dir.WPath("ro"), File::Mode::CreateNew, 0444).IsOpen());
  // 0200 is the owner's write bit; checking it first proves that MakeWritable has something to
  // change.
  ASSERT_EQ(File::Open(dir.WPath("ro"), File::Mode::Read).Permissions() & 0200, 0u);
  EXPECT_TRUE(MakeWritable(dir.WPath("ro")));
  EXPECT_EQ(File::Open(dir.WPath("ro"), File::Mode::Read).Permissions() & 0200, 0200u);
  EXPECT_FALSE(MakeWritable(dir.WPath("missing")));
}

TEST(FileSystem, ReadabilityAndCurrentFolder) {
  TempDir dir;
  WriteFile(dir.Path("r"), "x");
  EXPECT_TRUE(IsReadable(dir.WPath("r")));
  EXPECT_FALSE(IsReadable(dir.WPath("missing")));
  EXPECT_FALSE(CurrentFolder().empty());
}

#ifndef _WIN32
TEST(FileSystem, CurrentFolderIsAbsolute) { EXPECT_EQ(CurrentFolder().front(), L'/'); }

TEST(FileSystem, DanglingLinksExist) {
  TempDir dir;
  // The target never exists, so a check that followed the link would report false.
  ASSERT_EQ(symlink("missing", dir.Path("link").c_str()), 0);
  EXPECT_TRUE(PathExists(dir.WPath("link")));
}

TEST(FileSystem, ListingNeverFollowsLinks) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("sub")));
  // The link points to a real folder, so only a listing that looks at the link itself gives
  // isDirectory as false.
  ASSERT_EQ(symlink(dir.Path("sub").c_str(), dir.Path("link").c_str()), 0);
  auto list = ListFolder(dir.wpath());
  ASSERT_TRUE(list);
  std::sort(list->begin(), list->end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(list->size(), 2u);
  // Sorted by name, "link" comes before "sub".
  EXPECT_EQ((*list)[0].name, L"link");
  EXPECT_FALSE((*list)[0].isDirectory);
  EXPECT_TRUE((*list)[1].isDirectory);
}
#endif

}  // namespace
}  // namespace platform
