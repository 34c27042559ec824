#include "net/resume_tag.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ResumeTag, WrittenAndReadBack) {
  TempDir dir;
  WriteResumeTag(dir.WPath("t"), {"\"v1\"", 300000, 150000});
  EXPECT_EQ(ReadFile(dir.Path("t")), "\"v1\"\n300000\n150000\n");
  std::optional<ResumeTag> tag = ReadResumeTag(dir.WPath("t"));
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->version, "\"v1\"");
  EXPECT_EQ(tag->length, 300000u);
  EXPECT_EQ(tag->flushed, 150000u);

  WriteResumeTag(dir.WPath("t"), {"Tue, 15 Dec 2026 10:00:00 GMT", std::nullopt, 0});
  tag = ReadResumeTag(dir.WPath("t"));
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->length, std::nullopt);
  EXPECT_EQ(tag->flushed, 0u);
}

// A tag torn by a power cut, or of another shape, vouches for nothing.
TEST(ResumeTag, OnlyAWholeTagIsRead) {
  const std::string texts[] = {
      "\"v1\"\n300000\n15",                  // cut in its last line
      "\"v1\"\n300000\n",                    // the flushed count missing
      "\"v1\"",                              // a version alone
      "\"v1\"\n300000\n150000\n" + std::string(3, '\0'),  // zeros behind it
      "\n300000\n0\n",                       // no version
      "\"v1\"\n100\n150\n",                  // more flushed than the whole
      "\"v1\"\n-\n99999999999999999999999\n",
      std::string(2000, 'x') + "\n-\n0\n",
  };
  TempDir dir;
  EXPECT_FALSE(ReadResumeTag(dir.WPath("missing")));
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    WriteFile(dir.Path("t"), text);
    EXPECT_FALSE(ReadResumeTag(dir.WPath("t")));
  }
}

}  // namespace
