/*
 * Checks ResolvedPath on a real folder tree with a symbolic link, and on relative input.
 */
#include "platform/resolved_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace {

using testsupport::W;

TEST(ResolvedPath, ResolvesLinksDotsAndMissingTails) {
  testsupport::TempDir dir;
  // The temporary folder may itself lie behind a link, so expected values start from its canonical
  // form.
  const std::string real = std::filesystem::canonical(dir.path()).string();
  std::filesystem::create_directories(dir.Path("a/b"));
  ASSERT_EQ(symlink((real + "/a/b").c_str(), dir.Path("link").c_str()), 0);

  EXPECT_EQ(platform::ResolvedPath(W(dir.Path("a/./b/../b/"))), W(real + "/a/b"));
  EXPECT_EQ(platform::ResolvedPath(W(dir.Path("link"))), W(real + "/a/b"));
  // The link leads to a/b, "new/.." cancels out though "new" does not exist, and x/y is kept.
  EXPECT_EQ(platform::ResolvedPath(W(dir.Path("link/new/../x/y/"))), W(real + "/a/b/x/y"));
}

TEST(ResolvedPath, RelativePathsStartAtTheCurrentFolder) {
  const std::string here = std::filesystem::canonical(std::filesystem::current_path()).string();
  EXPECT_EQ(platform::ResolvedPath(L"no-such-folder-here/x"), W(here + "/no-such-folder-here/x"));
  EXPECT_EQ(platform::ResolvedPath(L"."), W(here));
}

}  // namespace
