/*
 * Checks the log from its settings through to the bytes it writes: which messages pass the level
 * mask and the filters, how a line looks in a file and on the console, where a bounded file stops,
 * and how LMUPDATE_LOG and the log folder choose the output. The tests share the global
 * logSettings, so one that changes it must put the silent defaults back, through LogTest's
 * TearDown or by hand. The LogEnvironment tests go through ConfigureLog and CloseLogFile with real
 * folders.
 */
#include "log/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log/log_environment.h"
#include "log/log_files.h"
#include "run_program.h"
#include "test_support.h"

namespace {

// Restores the silent settings after each test and captures the file sink.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override {
    // Reset before the file is closed, so that the global settings do not point at a closed
    // stream.
    logSettings = LogSettings{};
    std::fclose(file_);
  }
  void Enable(std::uint32_t mask, std::uint32_t flags) {
    logSettings.levelMask = mask;
    logSettings.outputFlags = flags;
    logSettings.logFile = file_;
  }
  // The file sink's bytes as UTF-16LE code units.
  std::u16string FileUnits() {
    // Buffered lines must be out before the position moves to the start. The loop below reads up
    // to EOF, so a test may log again afterwards and the new lines land behind the old ones.
    std::fflush(file_);
    std::rewind(file_);
    std::u16string units;
    int lo, hi;
    while ((lo = std::fgetc(file_)) != EOF && (hi = std::fgetc(file_)) != EOF)
      units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    return units;
  }
  std::FILE* file_ = nullptr;
};

TEST_F(LogTest, InitialSettingsWriteNothing) {
  logSettings.logFile = file_;
  LogMessage(1, L"", 0xFFFFFFFF, L"begin to download file(%s)", L"skin");
  EXPECT_EQ(FileUnits(), u"");
}

TEST_F(LogTest, LevelBitsMustShareABitWithTheMask) {
  // 4 & 2 is 0, so the line is dropped; below, 6 & 2 is 2 and the same call is written.
  Enable(4, LOG_TO_FILE);
  LogMessage(1, L"", 2, L"x");
  EXPECT_EQ(FileUnits(), u"");
  Enable(6, LOG_TO_FILE);
  LogMessage(1, L"", 2, L"x");
  EXPECT_EQ(FileUnits(), u"[]:[1] --- x\n");
}

TEST_F(LogTest, FileLineHoldsPrefixMessageAndLineFeedAsUtf16) {
  Enable(2, LOG_TO_FILE);
  LogMessage(0x1F34, L"", 2, L"file\uFF08%s\uFF09download failed! and ErrorID = %ld", L"皮肤.dll",
             3L);
  EXPECT_EQ(FileUnits(), u"[]:[1f34] --- file\uFF08皮肤.dll\uFF09download failed! and ErrorID = 3\n");
}

TEST_F(LogTest, FileSinkWithoutAFileDoesNothing) {
  Enable(2, LOG_TO_FILE);
  logSettings.logFile = nullptr;
  LogMessage(1, L"", 2, L"x");  // must not crash
  SUCCEED();
}

TEST_F(LogTest, ConsoleSinkWritesTheLineVerbatim) {
  Enable(2, LOG_TO_CONSOLE);
  testsupport::TempDir dir;
  // Text that stdout still buffers must leave before the descriptor is swapped, or it would end up
  // in the capture file.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  std::FILE* capture = std::fopen(dir.Path("out").c_str(), "w");
  dup2(fileno(capture), STDOUT_FILENO);
  LogMessage(0xab, L"tag", 2, L"%s 100%% done", L"升级");
  // Flushed while the descriptor still points at the capture; after the dup2 below, a buffered
  // line would go to the real output instead.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(capture);
#ifdef _WIN32  // standard output is a text stream there
  EXPECT_EQ(testsupport::ReadFile(dir.Path("out")), "[tag]:[ab] --- 升级 100% done\r\n");
#else
  EXPECT_EQ(testsupport::ReadFile(dir.Path("out")), "[tag]:[ab] --- 升级 100% done\n");
#endif
}

TEST_F(LogTest, LongLinesAreCutAndKeepTheirLineFeed) {
  Enable(2, LOG_TO_FILE);
  std::wstring longText(3000, L'a');
  LogMessage(1, L"", 2, L"%s", longText.c_str());
  std::u16string units = FileUnits();
  ASSERT_EQ(units.size(), LOG_LINE_UNITS - 1);
  EXPECT_EQ(units.back(), u'\n');
}

TEST_F(LogTest, ABoundedFileTakesWholeLinesThenOneCutLineWithinItsLimit) {
  Enable(2, LOG_TO_FILE);
  logSettings.fileLimit = kLogFileLimit;
  const std::wstring text(500, L'x');
  // A line is 12 units of prefix, 500 of text and a line feed: 513 units or 1026 bytes. 1200 of
  // them make 1231200 bytes, which is more than the limit of 1048576.
  for (int i = 0; i < 1200; ++i) LogMessage(0xab, L"", 2, L"%s", text.c_str());
  const std::u16string units = FileUnits();
  const std::u16string line = u"[]:[ab] --- " + std::u16string(500, u'x') + u"\n";
  const std::u16string cut = u"[]:[ab] --- the log stops here: this file reached its limit of 1048576 bytes\n";
  ASSERT_GT(units.size(), cut.size());
  // Without the cut line's 77 units, the rest must be whole lines, here 1021: their 1047546 bytes
  // and the cut line's 154 make 1047700. A remainder lost in this division shows up in the
  // comparison below.
  const std::size_t whole = (units.size() - cut.size()) / line.size();
  std::u16string expected;
  for (std::size_t i = 0; i < whole; ++i) expected += line;
  EXPECT_EQ(units, expected + cut);
  EXPECT_LE(units.size() * 2, kLogFileLimit);
  // One more line would have left no room for the cut line of any thread.
  const std::size_t widestCut = cut.size() + 6;  // a thread id of 8 digits
  // 1022 lines take 1048572 bytes and would fit by themselves, but the widest cut line adds 166
  // and makes 1048738.
  EXPECT_GT(((whole + 1) * line.size() + widestCut) * 2, kLogFileLimit);

  // The 876 bytes left would hold this line of 52, yet nothing may follow the cut line.
  LogMessage(0xab, L"", 2, L"after the cut");
  EXPECT_EQ(FileUnits(), units);
}

TEST_F(LogTest, ThreadsWritingToABoundedFileLeaveOneCutLineLast) {
  Enable(2, LOG_TO_FILE);
  // 1600 lines of at least 74 bytes make 118400 bytes or more, so the threads together pass this
  // limit of 65536.
  logSettings.fileLimit = 64 * 1024;
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // The ids fffffff0 to fffffff3 all have eight digits, so every line must begin with the same
      // eleven characters, which a line torn by another thread could break.
      for (int i = 0; i < 400; ++i) LogMessage(0xFFFFFFF0u + t, L"", 2, L"line %d of thread %u", i, t);
    });
  for (std::thread& thread : threads) thread.join();
  const std::u16string units = FileUnits();
  EXPECT_LE(units.size() * 2, logSettings.fileLimit);
  std::vector<std::u16string> lines;
  for (std::size_t start = 0, end; (end = units.find(u'\n', start)) != std::u16string::npos; start = end + 1)
    lines.push_back(units.substr(start, end - start));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(units.back(), u'\n');
  const std::u16string cutText = u" --- the log stops here: this file reached its limit of 65536 bytes";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool cut = lines[i].find(cutText) != std::u16string::npos;
    // Holds only if the last line is a cut line and no earlier one is: a second thread that meets
    // the limit must not add its own.
    EXPECT_EQ(cut, i + 1 == lines.size()) << i;
    EXPECT_EQ(lines[i].rfind(u"[]:[fffffff", 0), 0u) << i;
  }
}

TEST_F(LogTest, TextFilterLooksAtTheMessageOnly) {
  Enable(2, LOG_TO_FILE);
  logSettings.textFilter = L"+download -failed";
  LogMessage(1, L"", 2, L"file(%s) download success!", L"a");
  LogMessage(1, L"", 2, L"file\uFF08%s\uFF09download failed!", L"b");
  logSettings.textFilter = L"tag";  // the prefix's tag is not part of the message
  LogMessage(1, L"tag", 2, L"other");
  EXPECT_EQ(FileUnits(), u"[]:[1] --- file(a) download success!\n");
}

TEST_F(LogTest, SourceFilterLooksAtTheFileNamePartOfTheTag) {
  Enable(2, LOG_TO_FILE);
  // Only the part behind the backslash is matched: net.cpp has no engine in it, engine.cpp has.
  // The written prefix still shows the whole tag.
  logSettings.sourceFilter = L"engine";
  LogMessage(1, L"engine\\net.cpp", 2, L"dropped");
  LogMessage(1, L"net\\engine.cpp", 2, L"kept");
  EXPECT_EQ(FileUnits(), u"[net\\engine.cpp]:[1] --- kept\n");
}

TEST(MatchFilter, WordRules) {
  // Of the words without a sign one match is enough, a + word must occur, and a - word must not.
  // The result starts as false, so an expression that never sets it matches nothing.
  struct Case {
    const wchar_t* expression;
    const wchar_t* text;
    bool expected;
  } cases[] = {
      {L"+download -failed", L"file(a) download success!", true},
      {L"+download -failed", L"file\uFF08a\uFF09download failed!", false},
      {L"run copy", L"begin to COPY the file", true},
      {L"run copy", L"begin to download", false},
      {L"begin +missing", L"begin to run", false},  // every + word must occur
      {L"-x", L"abc", false},                        // nothing set the result
      {L" ,;\t\r\n", L"abc", false},
      {L"+", L"anything", true},                     // empty needle occurs everywhere
      {L"ÄB", L"äb", false},                         // only a-z fold
      {L"a,,;b", L"xbx", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchFilter(c.expression, c.text), c.expected) << c.expression << " / " << c.text;
}

// The bytes of a UTF-16LE file as text; nothing when it cannot be read.
std::optional<std::u16string> ReadUnits(const std::string& path) {
  std::optional<std::string> bytes = testsupport::ReadFile(path);
  if (!bytes) return std::nullopt;
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                          static_cast<unsigned char>((*bytes)[i + 1]) << 8));
  return units;
}

// One run's worth of log settings: configured, one line written, closed.
void LogOneRun(const std::wstring& folder, const wchar_t* line) {
  ConfigureLog(folder);
  LogMessage(7, L"", LOG_LEVEL_UPDATE, L"%s", line);
  // Closed before the next run moves this file one step back, and before a test reads it.
  CloseLogFile();
  logSettings = LogSettings{};
}

TEST(LogEnvironment, ConsoleAndFileSettings) {
  testsupport::TempDir dir;
  {
    testsupport::ScopedEnv env("LMUPDATE_LOG", "console");
    ConfigureLog(dir.WPath("log"));
    EXPECT_EQ(logSettings.outputFlags, LOG_TO_CONSOLE);
    EXPECT_EQ(logSettings.levelMask, LOG_LEVEL_UPDATE);
    logSettings = LogSettings{};
  }
  {
    testsupport::ScopedEnv env("LMUPDATE_LOG", dir.Path("run.log"));
    ConfigureLog(dir.WPath("log"));
    LogMessage(7, L"", 2, L"the ini file download success");
    EXPECT_EQ(logSettings.fileLimit, 0u);  // a file of the user's choice is not bounded
    CloseLogFile();
    EXPECT_EQ(logSettings.logFile, nullptr);
    logSettings = LogSettings{};
  }
  std::string expected;
  // ASCII in UTF-16LE is each byte followed by a zero. The whole file is compared, so a byte order
  // mark would fail the test.
  for (char c : std::string("[]:[7] --- the ini file download success\n")) {
    expected.push_back(c);
    expected.push_back('\0');
  }
  EXPECT_EQ(testsupport::ReadFile(dir.Path("run.log")), expected);
  // Neither setting touches the log folder.
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(dir.Path("log"))));
}

TEST(LogEnvironment, WithoutTheVariableEachRunHasItsFileAndTheLastFiveAreKept) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv unset("LMUPDATE_LOG", std::nullopt);
  // Six runs are one more than kLoggedRuns, so run 1 is already pushed out here; the seventh
  // pushes out run 2.
  for (int run = 1; run <= 6; ++run) LogOneRun(dir.wpath(), (L"run " + std::to_wstring(run)).c_str());
  // An empty value counts as none.
  testsupport::ScopedEnv empty("LMUPDATE_LOG", "");
  LogOneRun(dir.wpath(), L"run 7");

  const char* files[] = {"LMUpdate.log", "LMUpdate.1.log", "LMUpdate.2.log", "LMUpdate.3.log", "LMUpdate.4.log"};
  for (int age = 0; age < 5; ++age) {
    // Age 0 holds run 7 and age 4 holds run 3, as u'7' - 4 is u'3'; this needs run numbers of one
    // digit.
    const std::u16string line = u"[]:[7] --- run " + std::u16string(1, static_cast<char16_t>(u'7' - age)) + u"\n";
    EXPECT_EQ(ReadUnits(dir.Path(files[age])), line) << files[age];
  }
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(testsupport::FsPath(dir.path())))
    ++count;
  EXPECT_EQ(count, 5u);
}

TEST(LogEnvironment, OffWritesNothingAndKeepsTheEarlierFiles) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path("LMUpdate.log"), "earlier");
  testsupport::ScopedEnv off("LMUPDATE_LOG", "off");
  // With off, the rotation is skipped too: the earlier file keeps its name as well as its content.
  LogOneRun(dir.wpath(), L"not written");
  EXPECT_EQ(testsupport::ReadFile(dir.Path("LMUpdate.log")), "earlier");
  EXPECT_FALSE(testsupport::ReadFile(dir.Path("LMUpdate.1.log")));
}

TEST(LogEnvironment, AFolderThatCannotBeWrittenLeavesTheLogSilent) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path("log"), "a file where the folder goes");
  testsupport::ScopedEnv unset("LMUPDATE_LOG", std::nullopt);
  // Two folders that cannot serve: a path taken by a plain file, and an empty one. Both must leave
  // a mask of 0.
  for (const std::wstring& folder : {dir.WPath("log"), std::wstring()}) {
    ConfigureLog(folder);
    EXPECT_EQ(logSettings.logFile, nullptr);
    EXPECT_EQ(logSettings.levelMask, 0u);
    LogMessage(7, L"", LOG_LEVEL_UPDATE, L"dropped");
    CloseLogFile();
    logSettings = LogSettings{};
  }
  EXPECT_EQ(testsupport::ReadFile(dir.Path("log")), "a file where the folder goes");
}

#ifndef _WIN32
// Read from /proc: the child lists the descriptors it was given.
TEST(LogEnvironment, StartedProgramsDoNotInheritTheLogFile) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env("LMUPDATE_LOG", dir.Path("run.log"));
  ConfigureLog(dir.WPath("log"));
  // ls -l shows each descriptor with its target, so an inherited log file would appear as run.log.
  // The exit code is checked too, since a listing that failed would also lack the name.
  testsupport::ProgramResult listing = testsupport::RunProgram({"ls", "-l", "/proc/self/fd/"});
  CloseLogFile();
  logSettings = LogSettings{};
  EXPECT_EQ(listing.exitCode, 0);
  EXPECT_EQ(listing.output.find("run.log"), std::string::npos) << listing.output;
}
#endif

}  // namespace
