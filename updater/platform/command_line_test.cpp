#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CommandLine, WindowsSplittingRules) {
  using Args = std::vector<std::wstring>;
  struct Case {
    std::wstring text;
    Args expected;
  } cases[] = {
      {LR"("a b c" d e)", {L"a b c", L"d", L"e"}},
      {LR"("ab\"c" "\\" d)", {LR"(ab"c)", LR"(\)", L"d"}},
      {LR"(a\\\b d"e f"g h)", {LR"(a\\\b)", L"de fg", L"h"}},
      {LR"(a\\\"b c d)", {LR"(a\"b)", L"c", L"d"}},
      {LR"(a\\\\"b c" d e)", {LR"(a\\b c)", L"d", L"e"}},
      {LR"(a"b"" c d)", {LR"(ab" c d)"}},
      {LR"(C:\Program Files\x)", {LR"(C:\Program)", LR"(Files\x)"}},
      {LR"("C:\Program Files\x\")", {LR"(C:\Program Files\x")"}},
      {L"  /quiet\tfalse  ", {L"/quiet", L"false"}},
      {LR"("")", {L""}},
      {L"", {}},
      {L"   ", {}},
      {L"升级 \"中文 路径\"", {L"升级", L"中文 路径"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace platform
