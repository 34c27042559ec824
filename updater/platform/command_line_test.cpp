#include "platform/command_line.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace platform {
namespace {

using Args = std::vector<std::wstring>;

// `text` split as the started program splits its command line: by
// SplitCommandLine and, on Windows, by the system's CommandLineToArgvW too
// (which reads the program's own name by other rules: one is put first).
void ExpectSplitsInto(const std::wstring& text, const Args& expected) {
  EXPECT_EQ(SplitCommandLine(text), expected) << text;
#ifdef _WIN32
  int count = 0;
  wchar_t** argv = CommandLineToArgvW((L"regsvr32.exe " + text).c_str(), &count);
  ASSERT_NE(argv, nullptr);
  const Args got(argv + 1, argv + count);
  LocalFree(argv);
  EXPECT_EQ(got, expected) << text;
#endif
}

TEST(CommandLine, WindowsSplittingRules) {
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
  const Args cases[] = {
      {L"plain", L"two words", L""},
      {LR"(ends in \)", LR"(C:\Program Files\x\)", LR"(\\server\share)"},
      {LR"(a"b)", LR"(a\"b)", LR"(\")", LR"(""")"},
      {L"tab\there", L"http://127.0.0.1:8000/中文 路径", L"/tmp/lmu-x/y"},
      {},
  };
  for (const Args& args : cases) ExpectSplitsInto(JoinCommandLine(args), args);
  EXPECT_EQ(JoinCommandLine({L"a", L"b c"}), LR"(a "b c")");
}

// A path for regsvr32: always in quotes, a separate argument after /s.
TEST(CommandLine, QuotedArgumentsComeBackWhole) {
  struct Case {
    std::wstring arg, quoted;
  } cases[] = {
      {LR"(C:\Program Files (x86)\Lumora\skin.dll)", LR"("C:\Program Files (x86)\Lumora\skin.dll")"},
      {LR"(C:\Windows\SysWOW64\x.dll)", LR"("C:\Windows\SysWOW64\x.dll")"},
      {LR"(C:\Lumora dir\)", LR"("C:\Lumora dir\\")"},
      {LR"(\\server\share\a b\\)", LR"("\\server\share\a b\\\\")"},
      {LR"(say "hi")", LR"("say \"hi\"")"},
      {LR"(a\"b)", LR"("a\\\"b")"},
      {L"D:\\用户\\中文 路径\\组件.dll", L"\"D:\\用户\\中文 路径\\组件.dll\""},
      {L"tab\there  ", L"\"tab\there  \""},
      {L"", LR"("")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedArgument(c.arg), c.quoted) << c.arg;
    ExpectSplitsInto(L"/s " + c.quoted + L" ", {L"/s", c.arg});
  }
}

}  // namespace
}  // namespace platform
