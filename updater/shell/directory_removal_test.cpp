/*
 * Runs the folder removal over real trees in temporary folders and then looks at what is left on
 * the disk. The return value only tells whether the folder could be listed, so most of the proof
 * lies in the PathExists checks. Two helpers make read-only entries and folder links in the way of
 * each platform.
 */
#include "shell/directory_removal.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_system.h"
#include "test_support.h"

namespace {

using platform::CreateFolderChain;
using platform::PathExists;
using testsupport::TempDir;
using testsupport::WriteFile;

// Read-only as the system knows it: the attribute on Windows, the mode bits elsewhere.
void MakeReadOnly(const std::string& path) {
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(testsupport::W(path).c_str(), FILE_ATTRIBUTE_READONLY));
#else
  // Mode 0555 lets a folder be listed and entered but not changed, which blocks the removal of its
  // entries; a file gets 0444.
  ASSERT_EQ(chmod(path.c_str(), std::filesystem::is_directory(path) ? 0555 : 0444), 0);
#endif
}

// A failed assertion in here leaves only this helper; the calling test goes on with the failure
// recorded.
void MakeFolderLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  ASSERT_TRUE(CreateSymbolicLinkW(testsupport::W(link).c_str(), testsupport::W(target).c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY));
#else
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
#endif
}

TEST(DirectoryRemoval, MissingFolderGivesFalse) {
  TempDir dir;
  EXPECT_FALSE(DeleteDirectoryTree(dir.WPath("missing")));
  WriteFile(dir.Path("file"), "x");
  // A plain file cannot be listed as a folder, so it must be refused and left in place.
  EXPECT_FALSE(DeleteDirectoryTree(dir.WPath("file")));
  EXPECT_TRUE(PathExists(dir.WPath("file")));
}

TEST(DirectoryRemoval, RemovesNestedReadOnlyContent) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("work/a/b/c")));
  WriteFile(dir.Path("work/top.acm"), "1");
  WriteFile(dir.Path("work/a/b/c/deep.dll"), "2");
  WriteFile(dir.Path("work/a/ro.txt"), "3");
  MakeReadOnly(dir.Path("work/a/ro.txt"));
  // Where mode bits apply, `c` can be taken out of `b` only once `b` is writable again, so this
  // covers folders as well as files.
  MakeReadOnly(dir.Path("work/a/b"));
  EXPECT_TRUE(DeleteDirectoryTree(dir.WPath("work")));
  EXPECT_FALSE(PathExists(dir.WPath("work")));
}

#ifndef _WIN32
// Rights that ignore permissions would hide the fault: as root the removal
// runs as "nobody" in a child process, over a tree that "nobody" owns.
TEST(DirectoryRemovalDeathTest, AReadOnlyFolderIsEmptiedToo) {
  // In this style the child process runs the test again from its start, so the setup below is
  // carried out there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("work/sub")));
  WriteFile(dir.Path("work/sub/f"), "f");
  WriteFile(dir.Path("work/top"), "t");
  constexpr uid_t kNobody = 65534;
  // Only root may give files to another user; anyone else already owns the tree just made.
  if (geteuid() == 0) {
    for (const char* path : {"", "work", "work/sub", "work/sub/f", "work/top"})
      ASSERT_EQ(chown(dir.Path(path).c_str(), kNobody, kNobody), 0);
  }
  // Done after the files are written, since an ordinary user can add nothing to a 0555 folder.
  chmod(dir.Path("work").c_str(), 0555);
  // The group is changed before the user, because after setuid the process would no longer have
  // the right to change it. The child exits with 2 when that switch fails, 1 when `work` is still
  // there and 0 when it is gone.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::_Exit(2);
        DeleteDirectoryTree(dir.WPath("work"));
        std::_Exit(PathExists(dir.WPath("work")) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(DirectoryRemoval, DotNamesStayWithEveryFolderAboveThem) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("work/keep/inner")));
  ASSERT_TRUE(CreateFolderChain(dir.WPath("work/gone")));
  WriteFile(dir.Path("work/keep/inner/.hidden"), "h");
  WriteFile(dir.Path("work/keep/x"), "x");
  WriteFile(dir.Path("work/gone/y"), "y");
  // True even though `work` stays, because the folder could be listed.
  EXPECT_TRUE(DeleteDirectoryTree(dir.WPath("work")));
  EXPECT_TRUE(PathExists(dir.WPath("work/keep/inner/.hidden")));
  // A kept name protects the folders above it but not its neighbours: `x` goes although `keep`
  // stays.
  EXPECT_FALSE(PathExists(dir.WPath("work/keep/x")));
  EXPECT_FALSE(PathExists(dir.WPath("work/gone")));
}

TEST(DirectoryRemoval, ALinkToAFolderIsRemovedAsALink) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("outside")));
  WriteFile(dir.Path("outside/precious"), "p");
  ASSERT_TRUE(CreateFolderChain(dir.WPath("work")));
  // The target lies outside `work`, so following the link would delete `precious`, which the last
  // check would show.
  MakeFolderLink(dir.Path("outside"), dir.Path("work/link"));
  EXPECT_TRUE(DeleteDirectoryTree(dir.WPath("work")));
  EXPECT_FALSE(PathExists(dir.WPath("work")));
  EXPECT_TRUE(PathExists(dir.WPath("outside/precious")));
}

TEST(DirectoryRemoval, TrailingSeparatorIsNotDoubled) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("work/sub")));
  WriteFile(dir.Path("work/sub/f"), "f");
  // Called directly, this function removes `work` itself as well, not just its entries.
  EXPECT_TRUE(DeleteDirectoryContents(dir.WPath("work/")));
  EXPECT_FALSE(PathExists(dir.WPath("work")));
}

}  // namespace
