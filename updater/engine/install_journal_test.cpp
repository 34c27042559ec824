#include "engine/install_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/temporary_path.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace {

const JournalRoots kRoots{{L"/inst/lumora", L"/sys"}};

InstallJournal Sample() {
  InstallJournal journal;
  journal.id = L"0123456789abcdef";
  journal.madeFiles = {platform::TemporaryPathFor(L"/inst/lumora/a.dll"), AsidePathFor(L"/sys/c.dll", journal.id)};
  journal.madeFolders = {L"/inst/lumora/skin", L"/inst/lumora/skin/新"};
  journal.release = JournalRelease{200, crypto::Sha256Of("list 200")};
  journal.previous = JournalRelease{100, crypto::Sha256Of("list 100")};
  journal.files = {{L"/inst/lumora/a.dll", 0x0badf00d, true, false},
                   {L"/inst/lumora/skin/新/tab\tand%.txt", 0x00000001, false, true},
                   {L"/sys/c.dll", 0xffffffff, true, false}};
  journal.actions = {{JournalAction::Kind::Run, L"/inst/lumora/a.dll", L"--server http://h/x \"quoted\"\r\n", true},
                     {JournalAction::Kind::Register, L"/sys/c.dll", L"/s \"/sys/c.dll\"", true}};
  return journal;
}

std::string Whole(const InstallJournal& journal) {
  return JournalBeginText(journal) + JournalCommitText(journal) + JournalStartedText(1);
}

TEST(InstallJournal, ReadsBackWhatItWrote) {
  const InstallJournal written = Sample();
  std::string problem;
  const std::optional<InstallJournal> read = ParseInstallJournal(Whole(written), kRoots, &problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->id, written.id);
  EXPECT_EQ(read->madeFiles, written.madeFiles);
  EXPECT_EQ(read->madeFolders, written.madeFolders);
  ASSERT_TRUE(read->committed);
  EXPECT_EQ(read->release->serial, 200u);
  EXPECT_EQ(read->release->list, written.release->list);
  EXPECT_EQ(read->previous->serial, 100u);
  ASSERT_EQ(read->files.size(), written.files.size());
  for (std::size_t i = 0; i < written.files.size(); ++i) {
    EXPECT_EQ(read->files[i].destination, written.files[i].destination);
    EXPECT_EQ(read->files[i].crc, written.files[i].crc);
    EXPECT_EQ(read->files[i].replaces, written.files[i].replaces);
    EXPECT_EQ(read->files[i].readOnly, written.files[i].readOnly);
  }
  ASSERT_EQ(read->actions.size(), 2u);
  EXPECT_EQ(read->actions[0].parameters, written.actions[0].parameters);
  EXPECT_TRUE(read->actions[0].hidden);
  EXPECT_EQ(read->actions[1].kind, JournalAction::Kind::Register);
  EXPECT_EQ(read->started, (std::vector<bool>{false, true}));
}

// A cut at any byte (a power cut in the middle of a write) reads as the
// records before it: the set counts only once its commit is whole.
TEST(InstallJournal, ATornEndReadsAsTheRecordsBeforeIt) {
  const InstallJournal written = Sample();
  const std::string begin = JournalBeginText(written);
  const std::string committed = begin + JournalCommitText(written);
  const std::string whole = Whole(written);
  const std::size_t header = whole.find('\n', whole.find('\n') + 1) + 1;  // magic and id
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string problem;
    const std::optional<InstallJournal> read = ParseInstallJournal(whole.substr(0, cut), kRoots, &problem);
    if (cut < header) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->committed, cut >= committed.size());
    EXPECT_EQ(read->files.empty(), cut < committed.size());
    if (cut >= begin.size()) {
      EXPECT_EQ(read->madeFolders.size(), 2u);
    }
    if (read->committed) {
      EXPECT_EQ(read->started[1], cut == whole.size());
    }
  }
}

// What a damaged or forged journal may not make the updater touch.
TEST(InstallJournal, RefusesRecordsNamingAnythingOutsideTheInstallation) {
  struct Row {
    const char* what;
    std::function<void(InstallJournal&)> forge;
  };
  const Row rows[] = {
      {"a destination elsewhere", [](InstallJournal& j) { j.files[0].destination = L"/etc/passwd"; }},
      {"a destination up and out", [](InstallJournal& j) { j.files[0].destination = L"/inst/lumora/../x"; }},
      {"a destination beside the root", [](InstallJournal& j) { j.files[0].destination = L"/inst/lumora2/x"; }},
      {"the root itself", [](InstallJournal& j) { j.files[0].destination = L"/inst/lumora"; }},
      {"an empty name", [](InstallJournal& j) { j.files[0].destination = L"/inst/lumora//x"; }},
      {"a dot name", [](InstallJournal& j) { j.files[0].destination = L"/inst/lumora/./x"; }},
      {"a destination named as a temporary",
       [](InstallJournal& j) { j.files[0].destination = platform::TemporaryPathFor(L"/inst/lumora/x"); }},
      {"a destination twice", [](InstallJournal& j) { j.files[1].destination = j.files[0].destination; }},
      {"a made file that is no temporary", [](InstallJournal& j) { j.madeFiles[0] = L"/inst/lumora/a.dll"; }},
      {"a made folder elsewhere", [](InstallJournal& j) { j.madeFolders[0] = L"/home"; }},
      {"a run of a file outside the set", [](InstallJournal& j) { j.actions[0].file = L"/bin/sh"; }},
      {"a registration outside the set", [](InstallJournal& j) { j.actions[1].file = L"/sys/other.dll"; }},
      {"a NUL in a name", [](InstallJournal& j) { j.files[0].destination += std::wstring(1, L'\0') + L"x"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    InstallJournal forged = Sample();
    row.forge(forged);
    std::string problem;
    EXPECT_FALSE(ParseInstallJournal(Whole(forged), kRoots, &problem));
    EXPECT_FALSE(problem.empty());
  }
}

// Records that are malformed, out of order or fail their check.
TEST(InstallJournal, RefusesMalformedRecords) {
  const InstallJournal journal = Sample();
  const std::string begin = JournalBeginText(journal);
  const std::string commit = JournalCommitText(journal);
  const std::string whole = Whole(journal);
  std::string flipped = whole;
  flipped[begin.size() + 12] ^= 1;  // inside the first record of the set
  const struct Row {
    const char* what;
    std::string text;
  } rows[] = {
      {"no header", whole.substr(whole.find('\n') + 1)},
      {"a changed byte", flipped},
      {"a started action out of range", begin + commit + JournalStartedText(2)},
      {"an action started twice", begin + commit + JournalStartedText(0) + JournalStartedText(0)},
      {"a start before the commit", begin + JournalStartedText(0) + commit},
      {"a second commit", begin + commit + commit},
      {"a record after the end of the set", begin + commit + begin.substr(begin.find('\n') + 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string problem;
    EXPECT_FALSE(ParseInstallJournal(row.text, kRoots, &problem));
    EXPECT_FALSE(problem.empty());
  }
}

TEST(InstallJournal, AsideNamesAreShortAndOwnedByTheirRun) {
  const std::wstring destination = L"/inst/lumora/" + std::wstring(200, L'x') + L".dll";
  const std::wstring aside = AsidePathFor(destination, L"0123456789abcdef");
  EXPECT_EQ(aside.size(), std::wstring(L"/inst/lumora/").size() + 23);
  EXPECT_NE(aside, AsidePathFor(destination, L"fedcba9876543210"));
  EXPECT_NE(aside, AsidePathFor(L"/inst/lumora/y.dll", L"0123456789abcdef"));
  EXPECT_NE(NewJournalId(), NewJournalId());
}

TEST(InstallJournal, TheFileIsReplacedWholeAndAppendedTo) {
  testsupport::TempDir dir;
  InstallJournalFile file(InstallJournalFile::PathIn(dir.wpath()));
  testsupport::WriteFile(platform::WideToUtf8(file.path()), "an older journal, much longer than the new one");
  const InstallJournal journal = Sample();
  ASSERT_TRUE(file.Create(JournalBeginText(journal)));
  ASSERT_TRUE(file.Append(JournalCommitText(journal)));
  ASSERT_TRUE(file.Append(JournalStartedText(1)));
  EXPECT_EQ(testsupport::ReadFile(platform::WideToUtf8(file.path())), Whole(journal));
  EXPECT_FALSE(testsupport::ReadFile(platform::WideToUtf8(file.path()) + ".part"));
  EXPECT_TRUE(file.Remove());
  EXPECT_FALSE(testsupport::ReadFile(platform::WideToUtf8(file.path())));
  EXPECT_TRUE(file.Remove());  // nothing to remove
}

}  // namespace
