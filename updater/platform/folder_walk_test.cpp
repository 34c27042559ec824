/*
 * Records what WalkFolder reports through its three callbacks and compares it with small trees
 * made on disk. Walk turns every path into one relative to the root, so the expected lists do not
 * depend on where the temporary folder lies. As siblings come in the system's listing order, whole
 * lists are compared sorted, and only the order between a folder and its content is checked by
 * position.
 */
#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// What a walk did, by path below the root ('/' between names).
struct Trace {
  // These keep the order of the calls, which the position checks need.
  std::vector<std::wstring> listed, entered, left;
  std::map<std::wstring, std::uint64_t> sizes;
};

// `root` is what gets cut off the paths and `given` is what the walk starts from; they differ when
// `given` ends in a separator.
Trace Walk(const std::wstring& root, const std::wstring& given, bool skipDotNames) {
  Trace trace;
  auto relative = [&](const std::wstring& path) {
    // The 1 covers the separator after the root. For the root itself the start is held to the
    // path's length, giving an empty string where substr would otherwise throw.
    std::wstring r = path.substr(std::min(root.size() + 1, path.size()));
    std::replace(r.begin(), r.end(), L'\\', L'/');
    return r;
  };
  FolderWalk walk;
  walk.listed = [&](const std::wstring& folder) { trace.listed.push_back(relative(folder)); };
  walk.enter = [&](const std::wstring& path, const FolderEntry& entry) {
    trace.entered.push_back(relative(path));
    // Entered paths are recorded before this decision, so skipped ones are in `entered` too.
    return !skipDotNames || entry.name.front() != L'.';
  };
  walk.leave = [&](const std::wstring& path, const FolderEntry& entry, bool listed) {
    // Every folder in these trees can be listed, so a false here is a failure.
    EXPECT_TRUE(listed) << relative(path);
    trace.left.push_back(relative(path));
    trace.sizes[relative(path)] = entry.isDirectory ? 0 : entry.size;
  };
  EXPECT_TRUE(WalkFolder(given, walk));
  return trace;
}

std::size_t Position(const std::vector<std::wstring>& order, const std::wstring& path) {
  // A path that is absent gives order.size(), so a position below the size means it is present.
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), path) - order.begin());
}

TEST(FolderWalk, VisitsEveryEntryDepthFirstWithItsContentBeforeIt) {
  TempDir dir;
  std::filesystem::create_directories(testsupport::FsPath(dir.Path("t/a/b")));
  std::filesystem::create_directories(testsupport::FsPath(dir.Path("t/.hidden")));
  WriteFile(dir.Path("t/top"), "12345");
  WriteFile(dir.Path("t/a/x"), "abc");
  WriteFile(dir.Path("t/a/b/文件"), "");
  WriteFile(dir.Path("t/.hidden/z"), "zz");
  const std::wstring root = dir.WPath("t");
  // The second case starts with a trailing separator; a doubled one would show as a slash before
  // each name.
  struct Case {
    std::wstring given;
    bool skipDotNames;
    std::vector<std::wstring> left;  // sorted
  } cases[] = {
      {root, false, {L".hidden", L".hidden/z", L"a", L"a/b", L"a/b/文件", L"a/x", L"top"}},
      {root + L"/", false, {L".hidden", L".hidden/z", L"a", L"a/b", L"a/b/文件", L"a/x", L"top"}},
      {root, true, {L"a", L"a/b", L"a/b/文件", L"a/x", L"top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given + (c.skipDotNames ? L" without dot names" : L""));
    Trace trace = Walk(root, c.given, c.skipDotNames);
    std::vector<std::wstring> left = trace.left;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    // A folder is left after what it holds, and listed before it.
    EXPECT_LT(Position(trace.left, L"a/b/文件"), Position(trace.left, L"a/b"));
    // A parent is left after its child but listed before it, as the next check shows.
    EXPECT_LT(Position(trace.left, L"a/b"), Position(trace.left, L"a"));
    EXPECT_LT(Position(trace.listed, L"a"), Position(trace.listed, L"a/b"));
    // The empty string is the root, the first folder listed.
    EXPECT_EQ(trace.listed.front(), L"");
    EXPECT_EQ(trace.sizes[L"top"], 5u);
    EXPECT_EQ(trace.sizes[L"a/x"], 3u);
    // A skipped folder is entered, but neither listed nor left.
    EXPECT_EQ(Position(trace.entered, L".hidden") < trace.entered.size(), true);
    // With dot names skipped, the folder must be missing from `listed`; otherwise it must be
    // there.
    EXPECT_EQ(Position(trace.listed, L".hidden") < trace.listed.size(), !c.skipDotNames);
  }
}

TEST(FolderWalk, AFolderThatCannotBeListedVisitsNothing) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  // One name does not exist and the other is a plain file; both must fail alike.
  for (const char* name : {"missing", "file"}) {
    int visits = 0;
    FolderWalk walk;
    walk.listed = [&](const std::wstring&) { ++visits; };
    // Counts the visit and returns true, so the walk would go on if it came this far.
    walk.enter = [&](const std::wstring&, const FolderEntry&) { return ++visits > 0; };
    EXPECT_FALSE(WalkFolder(dir.WPath(name), walk)) << name;
    EXPECT_EQ(visits, 0) << name;
  }
}

TEST(FolderWalk, RemoveFolderTreeLeavesNothingOfTheTree) {
  TempDir dir;
  ASSERT_TRUE(CreateFolderChain(dir.WPath("t/a/b")));
  WriteFile(dir.Path("t/top"), "12345");
  WriteFile(dir.Path("t/a/b/文件"), "x");
  // A dot name is an ordinary entry; left behind, it would keep the folder from being removed.
  WriteFile(dir.Path("t/.hidden"), "zz");
  WriteFile(dir.Path("beside"), "kept");
  RemoveFolderTree(dir.WPath("t"));
  EXPECT_FALSE(PathExists(dir.WPath("t")));
  // The neighbour shows that the removal stays inside the given folder.
  EXPECT_TRUE(PathExists(dir.WPath("beside")));
}

}  // namespace
}  // namespace platform
