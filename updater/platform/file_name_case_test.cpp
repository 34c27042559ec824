/*
 * Checks SameFileName on pairs of names, each pair in both orders and its first name against
 * itself. Pairs that differ only in letter case must match on Windows and stay distinct elsewhere,
 * which kFoldsCase decides.
 */
#include "platform/file_name_case.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

#ifdef _WIN32
constexpr bool kFoldsCase = true;
#else
constexpr bool kFoldsCase = false;
#endif

TEST(FileNameCase, WindowsNamesTheSameFileInAnyLetterCase) {
  struct Case {
    std::wstring a, b;
    bool sameIgnoringCase;
  };
  const Case cases[] = {
      {L"LMUpdate.exe", L"lmupdate.exe", true},
      {L"lumora.exe", L"LUMORA.EXE", true},
      {L"\u00e4.dll", L"\u00c4.dll", true},  // the file system folds more than ASCII
      {L"LMUpdate.exe", L"LMUpdate.exe.", false},
      {L"LMUpdate.exe", L"LMUpdate.ex", false},
      {L"lumora.exe", L"lumora(x32).exe", false},
  };
  for (const Case& c : cases) {
    // Each wide character is cut to a char, enough to recognise the failing row.
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()));
    EXPECT_TRUE(SameFileName(c.a, c.a));
    EXPECT_EQ(SameFileName(c.a, c.b), c.sameIgnoringCase && kFoldsCase);
    EXPECT_EQ(SameFileName(c.b, c.a), c.sameIgnoringCase && kFoldsCase);
  }
}

}  // namespace
}  // namespace platform
