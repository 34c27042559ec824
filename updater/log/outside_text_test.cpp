#include "log/outside_text.h"

#include <gtest/gtest.h>

namespace {

bool AllPrintableAscii(const std::string& text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

TEST(OutsideTextTest, WhatIsNotPrintableIsEscaped) {
  const std::pair<std::string, std::string> narrow[] = {
      {"plain text 1.0", "plain text 1.0"},
      {"two\nlines\r\n", "two\\x0alines\\x0d\\x0a"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      // Bytes of an unknown encoding: a stray byte or a whole character alike.
      {"\xcf\xff", "\\xcf\\xff"},
      {"\xe4\xb8\xad.txt", "\\xe4\\xb8\\xad.txt"},
      {std::string(200, 'a'), std::string(200, 'a')},
  };
  for (const auto& [in, out] : narrow) EXPECT_EQ(OutsideText(std::string_view(in)), out) << in.substr(0, 40);

  // Text already decoded keeps its characters; only controls are escaped.
  EXPECT_EQ(OutsideText(std::wstring_view(L"a\u0085b\tc\u4e2d")), L"a\\x85b\\x09c\u4e2d");
}

// The bound holds for what is written, escapes included, and a cut never
// splits an escape or a character.
TEST(OutsideTextTest, TheQuoteIsBoundedAfterEscaping) {
  struct Row {
    const char* what;
    std::string in;
    std::string expected;
  };
  const Row rows[] = {
      {"one character over", std::string(201, 'a'), std::string(197, 'a') + "..."},
      {"16 MiB", std::string(16 << 20, 'b'), std::string(197, 'b') + "..."},
      {"control bytes", std::string(300, '\x01'), [] {
         std::string s;
         for (int i = 0; i < 49; ++i) s += "\\x01";
         return s + "...";
       }()},
      {"high bytes", std::string(300, '\xcf'), [] {
         std::string s;
         for (int i = 0; i < 49; ++i) s += "\\xcf";
         return s + "...";
       }()},
      // 2 + 4 + ... : the escape that would cross 197 is left out whole.
      {"mixed", "ab" + std::string(100, '\x1b'), [] {
         std::string s = "ab";
         for (int i = 0; i < 48; ++i) s += "\\x1b";
         return s + "...";
       }()},
      {"exactly the limit in escapes", std::string(50, '\x02'), [] {
         std::string s;
         for (int i = 0; i < 50; ++i) s += "\\x02";
         return s;
       }()},
  };
  for (const Row& row : rows) {
    const std::string quoted = OutsideText(std::string_view(row.in));
    EXPECT_EQ(quoted, row.expected) << row.what;
    EXPECT_LE(quoted.size(), kOutsideTextLimit) << row.what;
    EXPECT_TRUE(AllPrintableAscii(quoted)) << row.what;
  }

  const std::wstring wide = std::wstring(250, L'\u4e2d') + L"\n";
  EXPECT_EQ(OutsideText(std::wstring_view(wide)), std::wstring(197, L'\u4e2d') + L"...");
  const std::wstring controls(100, L'\u0085');
  const std::wstring quoted = OutsideText(std::wstring_view(controls));
  EXPECT_EQ(quoted.size(), 4u * 49 + 3);
  EXPECT_TRUE(quoted.ends_with(L"\\x85..."));
}

}  // namespace
