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

// Whatever the arguments hold, the joined text splits into them again.
TEST(CommandLine, JoinedArgumentsSplitBackWhole) {
  using Args = std::vector<std::wstring>;
  const Args cases[] = {
      {L"plain", L"two words", L""},
      {LR"(ends in \)", LR"(C:\Program Files\x\)", LR"(\\server\share)"},
      {LR"(a"b)", LR"(a\"b)", LR"(\")", LR"(""")"},
      {L"tab\there", L"http://127.0.0.1:8000/中文 路径", L"/tmp/lmu-x/y"},
      {},
  };
  for (const Args& args : cases) {
    const std::wstring text = JoinCommandLine(args);
    EXPECT_EQ(SplitCommandLine(text), args) << text;
  }
  EXPECT_EQ(JoinCommandLine({L"a", L"b c"}), LR"(a "b c")");
}

}  // namespace
}  // namespace platform
