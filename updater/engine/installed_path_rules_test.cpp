/*
 * Runs tables of paths through both checks and compares the whole returned sentence, so a changed
 * wording fails just as a changed rule does. The relative path tests go from single names to byte
 * limits to paths of several names, and the last test measures whole paths in UTF-16 units.
 */
#include "engine/installed_path_rules.h"

#include <gtest/gtest.h>

#include "platform/text_convert.h"

namespace {

struct Case {
  std::wstring path;
  std::wstring problem;  // empty: held
};

// Each name as the file's own name, and again as a folder's name.
TEST(InstalledPathRules, NamesEveryClientCanHold) {
  // Accepted names that come close to a rule stand beside refused ones. In "a|b<c>" the "|" is
  // reported because characters are scanned from the left. The tab is expected as \x09 because
  // messages quote a name through OutsideText.
  const Case cases[] = {
      {L"a.dll", L""},
      {L"setup tool.exe", L""},
      {L".hidden", L""},
      {L"a..b", L""},
      {L"nully.txt", L""},       // a device name only as the whole base
      {L"com10.dll", L""},
      {L"lpt.txt", L""},
      {L"xcon", L""},
      {L".", L""},
      {L"..", L""},
      {std::wstring(247, L'n'), L""},
      {std::wstring(82, L'\u6587') + L"n", L""},  // 247 bytes in UTF-8
      {L"nul", L"\"nul\" is a device name on Windows"},
      {L"NUL.txt", L"\"NUL.txt\" is a device name on Windows"},
      {L"con", L"\"con\" is a device name on Windows"},
      {L"Prn.tar.gz", L"\"Prn.tar.gz\" is a device name on Windows"},
      {L"aux .log", L"\"aux .log\" is a device name on Windows"},
      {L"COM1", L"\"COM1\" is a device name on Windows"},
      {L"com9.dll", L"\"com9.dll\" is a device name on Windows"},
      {L"lpt1", L"\"lpt1\" is a device name on Windows"},
      {L"LPT9.x", L"\"LPT9.x\" is a device name on Windows"},
      {L"com\u00B2.txt", L"\"com\u00B2.txt\" is a device name on Windows"},
      {L"a.txt:evil", L"\"a.txt:evil\" holds \":\", which Windows does not allow in a name"},
      {L"c:", L"\"c:\" holds \":\", which Windows does not allow in a name"},
      {L"why?.txt", L"\"why?.txt\" holds \"?\", which Windows does not allow in a name"},
      {L"a*b", L"\"a*b\" holds \"*\", which Windows does not allow in a name"},
      {L"a|b<c>", L"\"a|b<c>\" holds \"|\", which Windows does not allow in a name"},
      {L"say\"hi\"", L"\"say\"hi\"\" holds \"\"\", which Windows does not allow in a name"},
      {L"tab\there", L"\"tab\\x09here\" holds a control character"},
      {L"LMUpdate.exe.", L"\"LMUpdate.exe.\" ends with a dot, which Windows drops"},
      {L"a.txt ", L"\"a.txt \" ends with a space, which Windows drops"},
      {L"folder.", L"\"folder.\" ends with a dot, which Windows drops"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since every row shares the same expectations and the loop runs
    // on.
    SCOPED_TRACE(platform::WideToUtf8(c.path));
    EXPECT_EQ(InstalledRelativePathProblem(c.path), c.problem);
    // The added file turns the same name into a folder's. The expected text can stay the same only
    // while no row passes 247 bytes: a longer name is judged by 255 as a folder and worded
    // differently.
    EXPECT_EQ(InstalledRelativePathProblem(c.path + L"\\a.dll"), c.problem);
  }
}

// The file's own name leaves room for the working folder's ".acm.tmp"; a
// folder's name may take all that a file system holds.
TEST(InstalledPathRules, NamesUpToWhatAFileSystemHolds) {  // CJK characters take three bytes in UTF-8
  // Each limit is tried at its last accepted and first refused size: 255 and 256 bytes for a
  // folder, 247 and 248 for a file. In CJK, 85 * 3 = 255 passes, 86 * 3 = 258 does not, and 82 * 3
  // + 2 = 248 is one too many for a file. The messages cut a long name to 197 characters and
  // "...", but show 86 CJK characters whole, so the cut does not go by bytes.
  const Case cases[] = {
      {std::wstring(255, L'f') + L"/" + std::wstring(247, L'n'), L""},
      {std::wstring(85, L'\u6587') + L"\\a", L""},
      {std::wstring(256, L'f') + L"/a",
       L"\"" + std::wstring(197, L'f') + L"...\" is 256 bytes long (a file system holds 255)"},
      {std::wstring(86, L'\u6587') + L"/a",
       L"\"" + std::wstring(86, L'\u6587') + L"\" is 258 bytes long (a file system holds 255)"},
      {L"a/" + std::wstring(248, L'n'),
       L"\"" + std::wstring(197, L'n') +
           L"...\" is 248 bytes long; with the working folder's \".acm.tmp\" it would pass a file system's 255 (at most 247)"},
      {std::wstring(82, L'\u6587') + L"ab",
       L"\"" + std::wstring(82, L'\u6587') +
           L"ab\" is 248 bytes long; with the working folder's \".acm.tmp\" it would pass a file system's 255 (at most 247)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.path));
    EXPECT_EQ(InstalledRelativePathProblem(c.path), c.problem);
  }
}

TEST(InstalledPathRules, EveryNameOfARelativePathIsChecked) {
  // The last row breaks two rules, "b:c" and then "nul"; the check stops at the first, so the
  // device name is not mentioned.
  const Case cases[] = {
      {L"skin\\skin.dll", L""},
      {L"a/b\\c/d.txt", L""},
      {L"a\\\\b", L""},  // an empty name between separators is no name
      {L"nul\\a.txt", L"\"nul\" is a device name on Windows"},
      {L"a/b/con.txt", L"\"con.txt\" is a device name on Windows"},
      {L"tools.\\x.exe", L"\"tools.\" ends with a dot, which Windows drops"},
      {L"x \\y", L"\"x \" ends with a space, which Windows drops"},
      {L"a\\b:c\\nul", L"\"b:c\" holds \":\", which Windows does not allow in a name"},  // the first problem
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.path));
    EXPECT_EQ(InstalledRelativePathProblem(c.path), c.problem);
  }
}

// Windows counts UTF-16 units: a character beyond the BMP takes two.
TEST(InstalledPathRules, PathsUpTo259UnitsFit) {
  EXPECT_EQ(InstalledPathLengthProblem(std::wstring(259, L'p')), L"");
  EXPECT_EQ(InstalledPathLengthProblem(std::wstring(260, L'p')),
            L"the installed path would be 260 characters (Windows takes at most 259)");
  // 257 units plus the two of the emoji make 259 and fit. With 258 the path has only 259
  // characters but 260 units, so a count of characters would wrongly accept it.
  EXPECT_EQ(InstalledPathLengthProblem(std::wstring(257, L'p') + L"\U0001F600"), L"");
  EXPECT_EQ(InstalledPathLengthProblem(std::wstring(258, L'p') + L"\U0001F600"),
            L"the installed path would be 260 characters (Windows takes at most 259)");
}

}  // namespace
