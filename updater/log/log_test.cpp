#include "log/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "log/log_environment.h"
#include "run_program.h"
#include "test_support.h"

namespace {

// Restores the silent settings after each test and captures the file sink.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override {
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
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  std::FILE* capture = std::fopen(dir.Path("out").c_str(), "w");
  dup2(fileno(capture), STDOUT_FILENO);
  LogMessage(0xab, L"tag", 2, L"%s 100%% done", L"升级");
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
  logSettings.sourceFilter = L"engine";
  LogMessage(1, L"engine\\net.cpp", 2, L"dropped");
  LogMessage(1, L"net\\engine.cpp", 2, L"kept");
  EXPECT_EQ(FileUnits(), u"[net\\engine.cpp]:[1] --- kept\n");
}

TEST(MatchFilter, WordRules) {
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

TEST(LogEnvironment, ConsoleAndFileSettings) {
  testsupport::TempDir dir;
  {
    testsupport::ScopedEnv env("LMUPDATE_LOG", "console");
    ConfigureLogFromEnvironment();
    EXPECT_EQ(logSettings.outputFlags, LOG_TO_CONSOLE);
    EXPECT_EQ(logSettings.levelMask, LOG_LEVEL_UPDATE);
    logSettings = LogSettings{};
  }
  {
    testsupport::ScopedEnv env("LMUPDATE_LOG", dir.Path("run.log"));
    ConfigureLogFromEnvironment();
    LogMessage(7, L"", 2, L"the ini file download success");
    CloseLogFile();
    EXPECT_EQ(logSettings.logFile, nullptr);
    logSettings = LogSettings{};
  }
  std::string expected;
  for (char c : std::string("[]:[7] --- the ini file download success\n")) {
    expected.push_back(c);
    expected.push_back('\0');
  }
  EXPECT_EQ(testsupport::ReadFile(dir.Path("run.log")), expected);
  testsupport::ScopedEnv none("LMUPDATE_LOG", std::nullopt);
  ConfigureLogFromEnvironment();
  EXPECT_EQ(logSettings.levelMask, 0u);
}

#ifndef _WIN32
// Read from /proc: the child lists the descriptors it was given.
TEST(LogEnvironment, StartedProgramsDoNotInheritTheLogFile) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env("LMUPDATE_LOG", dir.Path("run.log"));
  ConfigureLogFromEnvironment();
  testsupport::ProgramResult listing = testsupport::RunProgram({"ls", "-l", "/proc/self/fd/"});
  CloseLogFile();
  logSettings = LogSettings{};
  EXPECT_EQ(listing.exitCode, 0);
  EXPECT_EQ(listing.output.find("run.log"), std::string::npos) << listing.output;
}
#endif

}  // namespace
