/*
 * Feeds OutsideText narrow and wide texts and compares the quoted form: escapes for control
 * characters, and a cut with three dots behind the 200th character.
 */
#include "log/outside_text.h"

#include <gtest/gtest.h>

namespace {

TEST(OutsideTextTest, ControlsAreEscapedAndLengthIsBounded) {
  const std::pair<std::string, std::string> narrow[] = {
      {"plain text 1.0", "plain text 1.0"},
      {"two\nlines\r\n", "two\\x0alines\\x0d\\x0a"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(200, 'a') + "..."},
      {std::string(16 << 20, 'b'), std::string(200, 'b') + "..."},
  };
  for (const auto& [in, out] : narrow) EXPECT_EQ(OutsideText(std::string_view(in)), out) << in.substr(0, 40);

  // Characters, not bytes or code units, are counted; none is split.
  std::string chinese;
  for (int i = 0; i < 201; ++i) chinese += "\xe4\xb8\xad";
  // Each of the 201 characters takes three bytes, so the cut falls after 200 * 3 = 600 bytes, not
  // at byte 200.
  EXPECT_EQ(OutsideText(std::string_view(chinese)), chinese.substr(0, 600) + "...");
  const std::wstring wide = std::wstring(250, L'\u4e2d') + L"\n";
  EXPECT_EQ(OutsideText(std::wstring_view(wide)), std::wstring(200, L'\u4e2d') + L"...");
  // U+0085 is a control for the wide version only.
  EXPECT_EQ(OutsideText(std::wstring_view(L"a\u0085b\tc")), L"a\\x85b\\x09c");
}

}  // namespace
