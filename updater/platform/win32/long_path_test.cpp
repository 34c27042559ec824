// Paths beyond MAX_PATH: a destination of 259 characters with a temporary
// or an aside copy beside it must still be written, renamed and removed.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/resolved_path.h"
#include "platform/text_convert.h"
#include "platform/win32/long_path.h"
#include "test_support.h"

namespace platform {
namespace {

TEST(LongPath, OnlyPathsNearTheLimitTakeTheExtendedForm) {
  const std::wstring deep = L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(130, L'b');
  struct Case {
    std::wstring path, expected;
  };
  const Case cases[] = {
      {L"C:\\short\\a.txt", L"C:\\short\\a.txt"},
      {L"C:\\" + std::wstring(243, L'a'), L"C:\\" + std::wstring(243, L'a')},  // 246: any call takes it
      {L"C:\\" + std::wstring(244, L'a'), L"\\\\?\\C:\\" + std::wstring(244, L'a')},
      {deep, L"\\\\?\\" + deep},
      // What the system's own parsing would do, done before: one separator, no dots.
      {L"C:/" + std::wstring(120, L'a') + L"/x/../" + std::wstring(130, L'b'), L"\\\\?\\" + deep},
      {L"C:\\" + std::wstring(120, L'a') + L"\\.\\\\" + std::wstring(130, L'b'), L"\\\\?\\" + deep},
      {L"\\\\server\\share\\" + std::wstring(240, L's'), L"\\\\?\\UNC\\server\\share\\" + std::wstring(240, L's')},
      {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    EXPECT_EQ(LongPath(c.path), c.expected);
  }
}

TEST(LongPath, FilesBeyondMaxPathAreWrittenRenamedListedAndRemoved) {
  testsupport::TempDir dir;
  const std::wstring base = ResolvedPath(dir.wpath());
  const std::wstring folder = base + L"\\" + std::wstring(150, L'f') + L"\\" + std::wstring(100, L'g');
  ASSERT_GT(folder.size(), 259u);
  ASSERT_TRUE(CreateFolderChain(folder));
  const std::wstring temporary = folder + L"\\lmu0123456789abcdef.part", destination = folder + L"\\a.txt";
  {
    File file = File::Open(temporary, File::Mode::CreateNew);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("new", 3), 3u);
    EXPECT_TRUE(file.Close());
  }
  EXPECT_TRUE(SyncFile(temporary));
  EXPECT_TRUE(RenameFile(temporary, destination));
  EXPECT_FALSE(PathExists(temporary));
  EXPECT_TRUE(PathExists(destination));
  EXPECT_EQ(FileSize(destination), std::optional<std::uint64_t>(3));
  EXPECT_TRUE(MakeWritable(destination));
  const auto entries = ListFolder(folder);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, L"a.txt");
  EXPECT_TRUE(DeleteFile(destination));
  EXPECT_TRUE(RemoveFolder(folder));
  EXPECT_TRUE(RemoveFolder(FolderOf(folder)));
  EXPECT_FALSE(IsDirectory(FolderOf(folder)));
}

}  // namespace
}  // namespace platform
