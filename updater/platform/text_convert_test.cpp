#include "platform/text_convert.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextConvert, Utf8RoundTripsChineseAndAstralText) {
  const std::wstring text = L"升级服务将关闭下列程序：lumora(x32).exe \U0001F600";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(WideToUtf8(L"宋体"), "\xE5\xAE\x8B\xE4\xBD\x93");
}

TEST(TextConvert, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"a\xFFz", L"a\uFFFDz"},              // byte that never starts a sequence
      {"\xE5\xAE", L"\uFFFD"},              // sequence cut off at the end
      {"\xC0\xAF", L"\uFFFD"},              // overlong form of '/'
      {"\xED\xA0\x80x", L"\uFFFDx"},        // encoded surrogate
      {"\xE5" "a", L"\uFFFDa"},             // lead byte followed by ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.in;
}

TEST(TextConvert, Cp936RoundTripsChineseText) {
  const std::wstring text = L"升级服务将关闭下列程序：skin.dll 提示";
  std::string gbk;
  ASSERT_TRUE(WideToCp936(text, gbk));
  EXPECT_EQ(gbk.substr(0, 4), "\xC9\xFD\xBC\xB6");  // 升级
  EXPECT_EQ(Cp936ToWide(gbk), text);
}

TEST(TextConvert, InvalidCp936BytesBecomeReplacementCharacters) {
  EXPECT_EQ(Cp936ToWide("ab\xFF" "cd"), L"ab\uFFFDcd");
  EXPECT_EQ(Cp936ToWide("x\xC9"), L"x\uFFFD");  // first byte of a pair at the end
  EXPECT_EQ(Cp936ToWide(""), L"");
}

TEST(TextConvert, UnencodableCharacterIsReported) {
  std::string out;
  EXPECT_FALSE(WideToCp936(L"a\U0001F600b", out));
  EXPECT_EQ(out, "a?b");
  EXPECT_TRUE(WideToCp936(L"plain", out));
  EXPECT_EQ(out, "plain");
}

TEST(TextConvert, Utf16UsesSurrogatePairsAboveTheBasicPlane) {
  EXPECT_EQ(WideToUtf16(L"a\U0001F600"), (std::u16string{u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(WideToUtf16(L"（"), std::u16string(u"\xFF08"));
}

}  // namespace
}  // namespace platform
