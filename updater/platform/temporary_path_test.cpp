#include "platform/temporary_path.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text_convert.h"

namespace platform {
namespace {

// 82 CJK characters: 246 bytes in UTF-8, one short of what the working folder's
// ".acm.tmp" leaves of the file system's 255.
const std::wstring kLongName(82, L'\u6587');

TEST(TemporaryPath, ShortFixedLengthNamesBesideTheTarget) {
  struct Case {
    std::wstring folder;
    std::wstring name;
  } cases[] = {
      {L"/work/", L"a.dll"},
      {L"/work/sub/", kLongName},
      {L"", L"bare.txt"},
      {L"/work/", L".hidden"},
  };
  std::set<std::wstring> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.folder + c.name));
    const std::wstring temporary = TemporaryPathFor(c.folder + c.name);
    ASSERT_EQ(temporary.compare(0, c.folder.size(), c.folder), 0);
    const std::wstring name = temporary.substr(c.folder.size());
    EXPECT_EQ(name.find(L'/'), std::wstring::npos);
    EXPECT_EQ(WideToUtf8(name).size(), 24u);
    EXPECT_NE(name.front(), L'.');  // the folder removal passes over hidden names
    EXPECT_EQ(TemporaryPathFor(c.folder + c.name), temporary);  // a rerun meets it again
    EXPECT_TRUE(seen.insert(name).second);
  }
}

}  // namespace
}  // namespace platform
