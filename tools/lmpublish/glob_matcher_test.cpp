/*
 * Checks GlobMatches against a table of patterns, paths and expected answers, which one loop walks
 * row by row. The rows come mostly in matching and failing pairs, so they show where each wildcard
 * stops as well as what it takes.
 */
#include "glob_matcher.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const wchar_t* pattern;
  const wchar_t* path;
  bool matches;
};

// A new rule of the matcher needs a row on both sides of its limit: "?.dll" takes "a.dll" but not
// "ab.dll".
const Case kCases[] = {
    {L"*.pdb", L"a.pdb", true},
    {L"*.pdb", L"bin/deep/a.pdb", true},  // no "/": the name at any depth
    {L"*.pdb", L"a.pdb.bak", false},
    {L"?.dll", L"a.dll", true},
    {L"?.dll", L"ab.dll", false},
    {L"a*b*c", L"aXbYc", true},
    {L"a*b*c", L"aXbY", false},
    {L"*", L"", true},
    {L"logs", L"logs", true},
    {L"logs", L"bin/logs", true},
    {L"bin/*.dll", L"bin/a.dll", true},
    {L"bin/*.dll", L"bin/sub/a.dll", false},  // "*" stays within one name
    {L"bin/*.dll", L"a.dll", false},
    {L"bin/**", L"bin/sub/a.dll", true},
    {L"bin/**", L"bin", true},  // "**" also stands for no folder at all
    {L"**/test/*.txt", L"test/x.txt", true},
    {L"**/test/*.txt", L"a/b/test/x.txt", true},
    {L"**/test/*.txt", L"a/test/b/x.txt", false},
    {L"a/**/z", L"a/z", true},
    {L"a/**/z", L"a/b/c/z", true},
    {L"a/**/z", L"a/b/c/y", false},
    {L"*/a.dll", L"x/a.dll", true},
    {L"*/a.dll", L"a.dll", false},
    {L"技能/*.dat", L"技能/地图.dat", true},
    {L"Bin/*.dll", L"bin/a.dll", false},  // letter case counts
};

TEST(GlobMatcher, Cases) {
  for (const Case& c : kCases) {
    // EXPECT_EQ lets the loop go on after a mismatch, and the printed pattern and path tell which
    // row failed.
    EXPECT_EQ(GlobMatches(c.pattern, c.path), c.matches) << "pattern " << testing::PrintToString(std::wstring(c.pattern))
                                                         << " path " << testing::PrintToString(std::wstring(c.path));
  }
}

}  // namespace
