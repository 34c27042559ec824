/*
 * Compares FormatWide's results with the expected texts, for common conversions and for broken
 * ones.
 */
#include "log/wide_format.h"

#include <gtest/gtest.h>

namespace {

TEST(WideFormat, Conversions) {
  EXPECT_EQ(FormatWide(L"[%s]:[%x] --- ", L"", 0x1F34u), L"[]:[1f34] --- ");
  EXPECT_EQ(FormatWide(L"%ld|%d|%u|%X|%lu", -3L, 42, 7u, 255u, 4000000000UL),
            L"-3|42|7|FF|4000000000");
  EXPECT_EQ(FormatWide(L"%5s|%-4s|%.2s|%c", L"ab", L"x", L"wxyz", L'界'), L"   ab|x   |wx|界");
  EXPECT_EQ(FormatWide(L"%08x|%+d|%%", 0xABu, 5), L"000000ab|+5|%");
  EXPECT_EQ(FormatWide(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  EXPECT_EQ(FormatWide(L"%lld %zu", -9000000000LL, static_cast<size_t>(12)), L"-9000000000 12");
}

TEST(WideFormat, UnknownAndCutOffConversionsStayAsWritten) {
  EXPECT_EQ(FormatWide(L"%q and %"), L"%q and %");
  // The flag is already read when the format ends, so the copy must start at the % and not at the
  // end.
  EXPECT_EQ(FormatWide(L"50%-"), L"50%-");
}

}  // namespace
