/*
 * Checks that ResolvedPath gives absolute paths with backslashes and without dots, even where
 * nothing exists.
 */
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/resolved_path.h"
#include "test_support.h"

namespace {

TEST(FullPath, ResolvesDotsSeparatorsAndMissingTails) {
  testsupport::TempDir dir;
  ASSERT_TRUE(platform::CreateFolderChain(dir.WPath("a/b")));
  const std::wstring base = platform::ResolvedPath(dir.wpath());
  EXPECT_EQ(platform::ResolvedPath(dir.wpath() + L"\\a\\.\\b\\..\\b\\"), base + L"\\a\\b");
  // The missing folder new is cancelled by the dots after it, leaving x and y below b.
  EXPECT_EQ(platform::ResolvedPath(dir.wpath() + L"/a/b/new/../x/y/"), base + L"\\a\\b\\x\\y");
  // A drive's root keeps its separator: C: alone would mean the current folder there.
  EXPECT_EQ(platform::ResolvedPath(L"C:\\"), L"C:\\");
}

TEST(FullPath, RelativePathsStartAtTheCurrentFolder) {
  const std::wstring here = platform::CurrentFolder();
  EXPECT_EQ(platform::ResolvedPath(L"no-such-folder-here\\x"), here + L"\\no-such-folder-here\\x");
  EXPECT_EQ(platform::ResolvedPath(L"."), here);
}

}  // namespace
