#include "engine/journal_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/crc_ex.h"
#include "engine/install_transaction.h"
#include "log_capture.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::uint32_t CrcOf(const std::string& bytes) { return CRC_Ex::Update(0, bytes.data(), bytes.size()); }

// An installation of release 100 (a.dll, b.dll), a run of release 200
// (a.dll, b.dll, new/c.dll with a run action on b.dll and a registration of
// c.dll) stopped at a chosen point, and the next start's recovery.
class JournalRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"work", "inst/lumora", "sys", "bin"})
      fs::create_directories(testsupport::FsPath(dir_.Path(folder)));
#ifndef _WIN32
    // The registration program the product looks up on PATH here.
    WriteFile(dir_.Path("bin/regsvr32.exe"), "#!/bin/sh\n");
    fs::permissions(dir_.Path("bin/regsvr32.exe"), fs::perms::owner_all);
#endif
    old_ = {{"a.dll", "a 100"}, {"b.dll", "b 100"}};
    new_ = {{"a.dll", "a 200"}, {"b.dll", "b 200"}, {"new/c.dll", "c 200"}};
    for (auto& [name, content] : old_) WriteFile(Inst(name), content);
    journal_.id = L"00112233445566aa";
    for (auto& [name, content] : new_) {
      const std::wstring destination = platform::Utf8ToWide(Inst(name));
      journal_.madeFiles.push_back(platform::TemporaryPathFor(destination));
      journal_.files.push_back({destination, CrcOf(content), old_.count(name) != 0, false});
    }
    journal_.madeFolders = {platform::Utf8ToWide(Inst("new"))};
    journal_.release = JournalRelease{200, crypto::Sha256Of("200")};
    journal_.previous = JournalRelease{100, crypto::Sha256Of("100")};
    journal_.actions = {{JournalAction::Kind::Run, platform::Utf8ToWide(Inst("b.dll")), L"--once", true},
                        {JournalAction::Kind::Register, platform::Utf8ToWide(Inst("new/c.dll")), L"/s c", true}};
    hooks_.storeRelease = [this](const JournalRelease& release) {
      stored_.push_back(release.serial);
      return true;
    };
    hooks_.start = [this](const platform::StartRequest& request) {
      started_.push_back(platform::WideToUtf8(request.file + L" " + request.parameters));
      return true;
    };
  }

  std::string Inst(const std::string& name) const { return dir_.Path("inst/lumora/" + name); }
  std::wstring JournalPath() const { return InstallJournalFile::PathIn(dir_.WPath("work")); }

  // The run up to its commit: the temporaries written, the folder made, the journal committed.
  void RunUpToTheCommit(const std::string& extra = "") {
    InstallJournalFile file(JournalPath());
    ASSERT_TRUE(file.Create(JournalBeginText(journal_)));
    fs::create_directories(testsupport::FsPath(Inst("new")));
    for (auto& [name, content] : new_)
      WriteFile(platform::WideToUtf8(platform::TemporaryPathFor(platform::Utf8ToWide(Inst(name)))), content);
    ASSERT_TRUE(file.Append(JournalCommitText(journal_) + extra));
  }

  RecoveryResult Recover() {
    return RecoverInstall(dir_.WPath("work"), dir_.WPath("inst/lumora"),
                          JournalRoots{{dir_.WPath("inst/lumora"), dir_.WPath("sys")}}, hooks_);
  }

  std::map<std::string, std::string> Installed() const {
    std::map<std::string, std::string> files;
    const fs::path root = testsupport::FsPath(dir_.Path("inst/lumora"));
    for (auto& e : fs::recursive_directory_iterator(root))
      files[e.path().lexically_relative(root).generic_string()] =
          e.is_directory() ? "/" : ReadFile(e.path().string()).value_or("");
    return files;
  }

  std::map<std::string, std::string> NewRelease() const {
    std::map<std::string, std::string> files = new_;
    files["new"] = "/";
    return files;
  }

  testsupport::TempDir dir_;
#ifndef _WIN32
  testsupport::ScopedEnv path_{"PATH", dir_.Path("bin")};
#endif
  std::map<std::string, std::string> old_, new_;
  InstallJournal journal_;
  RecoveryHooks hooks_;
  std::vector<std::uint64_t> stored_;
  std::vector<std::string> started_;
};

TEST_F(JournalRecoveryTest, WithoutAJournalNothingHappens) {
  testsupport::LogCapture log;
  EXPECT_EQ(Recover().outcome, Recovery::NoJournal);
  EXPECT_EQ(Installed(), old_);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_TRUE(stored_.empty());
}

// From every rename of the set a kill can interrupt, the next start
// completes it, stores its serial and runs each action once.
TEST_F(JournalRecoveryTest, ACommittedSetIsCompletedFromAnyRename) {
  for (int renames = 0; renames <= 5; ++renames) {
    SCOPED_TRACE(renames);
    fs::remove_all(testsupport::FsPath(dir_.Path("inst")));
    fs::remove_all(testsupport::FsPath(dir_.Path("work")));
    stored_.clear();
    started_.clear();
    journal_ = InstallJournal();
    SetUp();
    RunUpToTheCommit();
    int taken = 0;
    for (const InstallStep& step : StepsOf(journal_)) {
      if (step.replaces && taken++ < renames) fs::rename(testsupport::FsPath(platform::WideToUtf8(step.destination)),
                                                         testsupport::FsPath(platform::WideToUtf8(step.aside)));
      if (taken++ < renames) fs::rename(testsupport::FsPath(platform::WideToUtf8(step.temporary)),
                                         testsupport::FsPath(platform::WideToUtf8(step.destination)));
    }
    testsupport::LogCapture log;
    const RecoveryResult result = Recover();
    EXPECT_EQ(result.outcome, Recovery::Completed);
    EXPECT_TRUE(result.left.empty());
    EXPECT_EQ(Installed(), NewRelease());
    EXPECT_EQ(stored_, std::vector<std::uint64_t>{200});
    ASSERT_EQ(started_.size(), 2u);
    EXPECT_EQ(started_[0], Inst("b.dll") + " --once");
    EXPECT_TRUE(started_[1].ends_with(" /s c"));
    EXPECT_FALSE(fs::exists(testsupport::FsPath(platform::WideToUtf8(JournalPath()))));
    EXPECT_EQ(log.Messages().front(), L"an interrupted install was completed");
    // A second start finds nothing to do.
    EXPECT_EQ(Recover().outcome, Recovery::NoJournal);
    EXPECT_EQ(started_.size(), 2u);
  }
}

// An action recorded as started is never started again.
TEST_F(JournalRecoveryTest, AnActionRecordedAsStartedIsNotStartedAgain) {
  RunUpToTheCommit(JournalStartedText(0));
  EXPECT_EQ(Recover().outcome, Recovery::Completed);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_TRUE(started_[0].ends_with(" /s c"));
}

// A set that cannot be completed (a temporary lost or torn) is undone: the
// old release as it was, its serial stored again, no action.
TEST_F(JournalRecoveryTest, ASetThatCannotBeCompletedIsUndone) {
  RunUpToTheCommit();
  const std::vector<InstallStep> steps = StepsOf(journal_);
  fs::rename(testsupport::FsPath(platform::WideToUtf8(steps[0].destination)),
             testsupport::FsPath(platform::WideToUtf8(steps[0].aside)));
  fs::rename(testsupport::FsPath(platform::WideToUtf8(steps[0].temporary)),
             testsupport::FsPath(platform::WideToUtf8(steps[0].destination)));
  WriteFile(platform::WideToUtf8(steps[2].temporary), "torn");
  EXPECT_EQ(Recover().outcome, Recovery::Undone);
  EXPECT_EQ(Installed(), old_);
  EXPECT_EQ(stored_, std::vector<std::uint64_t>{100});
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(fs::exists(testsupport::FsPath(platform::WideToUtf8(JournalPath()))));
}

// A run killed before its commit: what it made goes, the installation stays.
TEST_F(JournalRecoveryTest, WhatARunMadeBeforeItsCommitIsRemoved) {
  InstallJournalFile file(JournalPath());
  ASSERT_TRUE(file.Create(JournalBeginText(journal_)));
  fs::create_directories(testsupport::FsPath(Inst("new")));
  WriteFile(platform::WideToUtf8(platform::TemporaryPathFor(platform::Utf8ToWide(Inst("new/c.dll")))), "c 2");
  WriteFile(platform::WideToUtf8(platform::TemporaryPathFor(platform::Utf8ToWide(Inst("a.dll")))), "a 2");
  EXPECT_EQ(Recover().outcome, Recovery::Cleaned);
  EXPECT_EQ(Installed(), old_);
  EXPECT_TRUE(stored_.empty());
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(fs::exists(testsupport::FsPath(platform::WideToUtf8(JournalPath()))));
}

// A journal that does not parse is not acted on: nothing it names is touched.
TEST_F(JournalRecoveryTest, ADamagedJournalIsNotActedOn) {
  InstallJournal forged = journal_;
  forged.madeFolders = {L"/etc"};
  RunUpToTheCommit();
  WriteFile(platform::WideToUtf8(JournalPath()), JournalBeginText(forged) + JournalCommitText(journal_));
  const std::map<std::string, std::string> before = Installed();
  testsupport::LogCapture log;
  EXPECT_EQ(Recover().outcome, Recovery::Damaged);
  EXPECT_EQ(Installed(), before);
  EXPECT_TRUE(stored_.empty());
  EXPECT_TRUE(started_.empty());
  ASSERT_FALSE(log.Messages().empty());
  EXPECT_TRUE(log.Messages()[0].starts_with(L"the install journal is damaged and is not used: "));
}

}  // namespace
