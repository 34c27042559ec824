/*
 * Checks the text operations on the inputs where they could go wrong: empty and overlapping
 * searches, missing markers, length limits, bad digits and foreign locales. The edited string and
 * the returned reference or pointer both matter, as the operations work in place. Each test builds
 * its own strings, so none depends on another.
 */
#include "engine/my_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(MyString, ReplaceAll) {
  struct Case {
    std::wstring text, find, replacement, expected;
  } cases[] = {
      {L"@appdir@\\a\\@appdir@.txt", L"@appdir@", L"C:\\x", L"C:\\x\\a\\C:\\x.txt"},
      {L"aXa", L"a", L"aa", L"aaXaa"},  // a replacement holding `find` does not loop
      {L"aaa", L"aa", L"b", L"ba"},     // occurrences do not overlap
      {L"regsvr32 /s @filename@", L"regsvr32", L"", L" /s @filename@"},
      {L"none here", L"@x@", L"y", L"none here"},
      {L"", L"a", L"b", L""},
      {L"abc", L"", L"z", L"abc"},      // an empty `find` changes nothing
  };
  CMyString ops;
  // Each case is taken by value because ReplaceAll rewrites its `text`.
  for (Case c : cases) EXPECT_EQ(ops.ReplaceAll(c.text, c.find, c.replacement), c.expected);
}

TEST(MyString, TextBetween) {
  CMyString ops;
  std::wstring out;
  // The marker takes units 0 to 3 and the separator unit 4, so the part starts at 5 and ends
  // before "a.dll" at 10.
  EXPECT_EQ(ops.TextBetween(out, L"C:\\x\\skin\\a.dll", L"C:\\x", L"a.dll"), &out);
  EXPECT_EQ(out, L"skin\\");

  out.clear();
  EXPECT_EQ(ops.TextBetween(out, L"C:\\x\\a.dll", L"C:\\x", L"a.dll"), &out);  // n is 0
  EXPECT_EQ(out, L"");

  // A known value shows that the three failing calls leave `out` untouched.
  out = L"kept";
  EXPECT_EQ(ops.TextBetween(out, L"/a/b/c", L"/zz", L"c"), nullptr);
  EXPECT_EQ(ops.TextBetween(out, L"/a/b/c", L"/a", L"zz"), nullptr);
  EXPECT_EQ(ops.TextBetween(out, L"/a/b/c", nullptr, L"c"), nullptr);
  EXPECT_EQ(out, L"kept");
}

TEST(MyString, TextBetweenKeepsParts259UnitsLongAndNoLonger) {
  CMyString ops;
  for (std::size_t n : {259u, 260u}) {
    // n - 1 letters and the closing slash make a part of exactly n units. At 260 the call still
    // succeeds, but `out` stays empty.
    std::wstring part(n - 1, L'd');
    part += L'/';
    std::wstring out;
    ASSERT_EQ(ops.TextBetween(out, L"/i/" + part + L"f.dll", L"/i", L"f.dll"), &out);
    EXPECT_EQ(out, n == 259 ? part : L"") << n;
  }
}

TEST(MyString, HexToNumber) {
  struct Case {
    std::wstring text;
    double expected;
  } cases[] = {
      {L"a3F0", 41968}, {L"A3F0", 41968}, {L"12 G", 0}, {L"0x10", 0}, {L"", 0},
      {L"ffffffff", 4294967295.0}, {L"abcdef ", 0}, {L"00abcdef", 0xABCDEF},
  };
  CMyString ops;
  // For "a3F0" the sum is 40960 + 768 + 240 + 0 = 41968. A prefix such as "0x" or a trailing space
  // makes the whole text count as 0.
  for (const Case& c : cases) EXPECT_EQ(ops.HexToNumber(c.text), c.expected) << c.text;
}

TEST(MyString, ToUpperAndSpaces) {
  CMyString ops;
  std::wstring ext = L".exe";
  EXPECT_EQ(ops.ToUpper(ext), L".EXE");
  // Only ASCII letters fold, also under a locale that knows other letters
  // (the window's toolkit sets the user's).
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale call may overwrite the string the pointer refers to.
  const std::string kept = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::wstring mixed = L"ıé.exe";
  EXPECT_EQ(ops.ToUpper(mixed), L"ıé.EXE");
  std::setlocale(LC_CTYPE, kept.c_str());
  std::wstring lead = L"  a b";
  EXPECT_EQ(TrimLeadingSpaces(lead), L"a b");
  // A tab is not U+0020, so it stops the trimming at once and the space behind it stays.
  std::wstring tabs = L"\t a";
  EXPECT_EQ(TrimLeadingSpaces(tabs), L"\t a");
  std::wstring all = L"   ";
  EXPECT_EQ(TrimLeadingSpaces(all), L"");
  std::wstring key = L"t a s k\t";
  EXPECT_EQ(RemoveSpaces(key), L"task\t");
}

}  // namespace
