#include "engine/manifest_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Every line until the reader ends.
std::vector<std::wstring> ReadAll(const std::string& bytes) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path("m.ini"), bytes);
  platform::File file = platform::File::Open(dir.WPath("m.ini"), platform::File::Mode::Read);
  ManifestLineReader reader(file);
  std::vector<std::wstring> lines;
  while (!reader.AtEnd()) lines.push_back(reader.Next());
  EXPECT_EQ(reader.Next(), L"");  // after the end only empty lines
  // Bytes read before give the same lines as the file.
  ManifestLineReader fromBytes{std::string_view(bytes)};
  std::vector<std::wstring> again;
  while (!fromBytes.AtEnd()) again.push_back(fromBytes.Next());
  EXPECT_EQ(again, lines);
  return lines;
}

using Lines = std::vector<std::wstring>;

TEST(ManifestLineReader, LineEnds) {
  EXPECT_EQ(ReadAll(""), Lines{});
  EXPECT_EQ(ReadAll("a\nb"), (Lines{L"a", L"b"}));
  EXPECT_EQ(ReadAll("a\r\nb\r\n"), (Lines{L"a", L"b"}));
  EXPECT_EQ(ReadAll("a\n\n\nb\n"), (Lines{L"a", L"", L"", L"b"}));
  // Only a CR before LF belongs to the line end.
  EXPECT_EQ(ReadAll("a\rb\r\r\n"), (Lines{L"a\rb\r"}));
}

TEST(ManifestLineReader, DecodesCodePage936AndStopsAtNul) {
  // 皮肤 in GBK, an invalid lead byte, a NUL and what follows it.
  const char bytes[] = "\xC6\xA4\xB7\xF4.dll\n\xFFx\nab\0cd\nz";
  EXPECT_EQ(ReadAll(std::string(bytes, sizeof bytes - 1)),
            (Lines{L"\u76AE\u80A4.dll", L"\uFFFDx", L"ab", L"z"}));
}

TEST(ManifestLineReader, ALineOver259CharactersIsCutAndEndsTheReading) {
  std::string ascii259(259, 'a');
  EXPECT_EQ(ReadAll(ascii259 + "\r\nnext"), (Lines{std::wstring(259, L'a'), L"next"}));
  EXPECT_EQ(ReadAll(ascii259 + "b\nnext\n"), (Lines{std::wstring(259, L'a')}));
  // Counted in characters: 259 two-byte characters fit, 260 do not.
  std::string wide259;
  for (int i = 0; i < 259; ++i) wide259 += "\xD6\xD0";  // 中
  EXPECT_EQ(ReadAll(wide259 + "\nnext"), (Lines{std::wstring(259, L'\u4E2D'), L"next"}));
  EXPECT_EQ(ReadAll(wide259 + "\xD6\xD0\nnext"), (Lines{std::wstring(259, L'\u4E2D')}));
  // A line longer than a whole read of the file.
  EXPECT_EQ(ReadAll("first\n" + std::string(200000, 'x') + "\nnext"),
            (Lines{L"first", std::wstring(259, L'x')}));
}

TEST(ManifestLineReader, LinesAcrossReadBoundaries) {
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "line" + std::to_string(i) + std::string(i % 7, '=');
    bytes += line + (i % 2 ? "\r\n" : "\n");
    expected.push_back(testsupport::W(line));
  }
  EXPECT_EQ(ReadAll(bytes), expected);
}

}  // namespace
