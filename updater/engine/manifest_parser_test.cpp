#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <string>
#include <vector>

#include "engine/update_engine.h"
#include "log/outside_text.h"
#include "log_capture.h"
#include "platform/text_convert.h"
#include "test_support.h"

namespace {

using testsupport::W;
using testsupport::WriteFile;

// Bytes that, appended to `data`, give the whole the CRC-32 `wanted`.
std::string WithCrc(std::string data, std::uint32_t wanted) {
  // Four bytes are enough to steer the 32-bit register to a chosen value. The four table indexes
  // are found backwards from the wanted end, then the bytes that select them are worked out
  // forwards from the real data.
  CRC_Ex crc;
  const std::uint32_t* table = crc.table;
  // The 256 entries of a CRC-32 table have different top bytes, so the top byte of a register
  // tells which entry was mixed in last.
  auto indexOfTop = [&](std::uint32_t reg) {
    for (unsigned k = 0; k < 256; ++k)
      if ((table[k] >> 24) == (reg >> 24)) return k;
    return 0u;
  };
  unsigned index[4];
  // The checksum is the inverted register, so the inversion is undone first.
  std::uint32_t reg = ~wanted;
  for (int i = 3; i >= 0; --i) {
    index[i] = indexOfTop(reg);
    // Undoes one step. The low byte that the step shifted out is unknown and left 0, which does no
    // harm: in four rounds these unknown bytes do not reach the top byte that is looked up.
    reg = (reg ^ table[index[i]]) << 8;
  }
  // The register as it stands after the data, before the final inversion.
  reg = ~crc.Compute(data.data(), static_cast<std::uint32_t>(data.size()));
  for (unsigned k : index) {
    // The byte is chosen so that register and byte together give index k: with a low byte of 0x5A
    // and k = 0x0F it is 0x55.
    data.push_back(static_cast<char>((reg ^ k) & 0xFF));
    reg = (reg >> 8) ^ table[k];
  }
  return data;
}

std::string Cp936(const std::wstring& text) {
  std::string bytes;
  EXPECT_TRUE(platform::WideToCp936(text, bytes));
  return bytes;
}

// Writes the lines in the order the parser expects. Without an action, "taskend" takes the place
// where the parser looks for one.
std::string Task(const std::string& name, const std::string& target, const std::string& crc,
                 const std::string& action = "") {
  std::string t = "task\nsrc=" + name + "\nurl=@downloadroot@/" + name + "\ntargetpath=" + target +
                  "\nlength=1\nzipsize=1\ncrc=" + crc + "\n";
  if (!action.empty()) t += "action=" + action + "\n";
  return t + "taskend\n";
}

class ManifestParserTest : public ::testing::Test {
 protected:
  // The system folder is redirected before a test creates an engine. Neither install nor system is
  // created here; tests that need files there make the folders themselves.
  ManifestParserTest() : systemDir_("LMUPDATE_SYSTEM_DIR", dir_.Path("system")) {
    install_ = dir_.wpath() + L"/install";
    system_ = dir_.wpath() + L"/system";
  }

  // Parses `manifest` with a fresh engine; the records in list order.
  std::vector<UpdateFileInfo> Parse(const std::string& manifest, bool expectTrue = true) {
    WriteFile(dir_.Path("Update.ini"), manifest);
    // A new engine for each call, so the update list and remembered checksums of the previous
    // manifest do not carry over.
    engine_ = std::make_unique<CUpdateEngine>();
    engine_->downloadRoot = kRoot;
    engine_->installFolder = install_;
    engine_->manifestPath = dir_.WPath("Update.ini");
    // Marks the manifest as present; with 0 the parser would try to download it.
    engine_->manifestReady = 1;
    // The parser works on bytes held in memory, so the file must be loaded before ParseManifest
    // runs.
    EXPECT_TRUE(engine_->LoadManifest());  // as the download does
    changed_ = 0;
    EXPECT_EQ(engine_->ParseManifest(changed_), expectTrue);
    std::vector<UpdateFileInfo> records;
    // Records are copied out, so the result of one Parse can still be compared after the next call
    // has replaced the engine.
    for (UpdateFileInfo* r = engine_->updateList.head; r; r = r->next) records.push_back(*r);
    // The parser's count must agree with the length of its list, in each test that comes through
    // here.
    EXPECT_EQ(changed_, static_cast<int>(records.size()));
    return records;
  }

  void Install(const std::string& relative, const std::string& bytes) {
    std::filesystem::path path = dir_.Path("install/" + relative);
    std::filesystem::create_directories(path.parent_path());
    WriteFile(dir_.Path("install/" + relative), bytes);
  }

  static constexpr const wchar_t* kRoot = L"http://srv/upd";
  // Declared before systemDir_, whose value is a path inside this folder.
  testsupport::TempDir dir_;
  testsupport::ScopedEnv systemDir_;
  std::wstring install_;
  std::wstring system_;
  std::unique_ptr<CUpdateEngine> engine_;
  int changed_ = 0;
};

// Three kinds of task: a library to register, a program without an action that is installed aside,
// and a program to run whose name holds a blank.
const char kWorkedExample[] =
    "task\nsrc=skin.dll\nurl=@downloadroot@/skin.dll\ntargetpath=@appdir@\\skin\\skin.dll\n"
    "length=640\nzipsize=311\ncrc=a3f09e12\naction=regsvr32 /s @filename@\ntaskend\n"
    "task\nsrc=LMUpdate.exe\nurl=@downloadroot@/LMUpdate.exe\ntargetpath=@appdir@\\LMUpdate.exe\n"
    "length=970\nzipsize=455\ncrc=7b0c55d1\ntaskend\n"
    "task\nsrc=setup tool.exe\nurl=@downloadroot@/setup tool.exe\n"
    "targetpath=@appdir@\\tools\\setup tool.exe\nlength=880\nzipsize=402\ncrc=e04a9b30\n"
    "action=@filename@ /quiet false\ntaskend\n";

TEST_F(ManifestParserTest, WorkedExample) {
  testsupport::LogCapture log;
  auto r = Parse(kWorkedExample);
  ASSERT_EQ(r.size(), 3u);
  const std::wstring root = kRoot;

  // What the expansion should yield. Removing "regsvr32" leaves the blank before "/s", and the
  // installed path is quoted. The blank in "setup tool.exe" is escaped in the url but kept in the
  // local path.
  const UpdateFileInfo expected[3] = {
      {.url = root + L"/skin.dll.acm", .localPath = install_ + L"/skin/skin.dll",
       .command = L" /s \"" + install_ + L"/skin/skin.dll\"", .fileName = L"skin.dll",
       .subFolder = L"skin/", .length = 640, .crc = 0xA3F09E12, .crcText = L"a3f09e12",
       .zipSize = 311, .isRegister = true},
      {.url = root + L"/LMUpdate.exe.acm", .localPath = install_ + L"/LMUpdate.exe.tmp",
       .command = L"", .fileName = L"LMUpdate.exe", .subFolder = L"", .length = 970, .crc = 0x7B0C55D1, .crcText = L"7b0c55d1",
       .zipSize = 455},
      {.url = root + L"/setup%20tool.exe.acm", .localPath = install_ + L"/tools/setup tool.exe",
       .command = L" /quiet false", .fileName = L"setup tool.exe", .subFolder = L"tools/",
       .length = 880, .crc = 0xE04A9B30, .crcText = L"e04a9b30", .zipSize = 402, .isRun = true},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const UpdateFileInfo& got = r[i];
    const UpdateFileInfo& want = expected[i];
    EXPECT_EQ(got.url, want.url);
    EXPECT_EQ(got.localPath, want.localPath);
    EXPECT_EQ(got.command, want.command);
    EXPECT_EQ(got.fileName, want.fileName);
    EXPECT_EQ(got.subFolder, want.subFolder);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.crc, want.crc);
    EXPECT_EQ(got.crcText, want.crcText);
    EXPECT_EQ(got.zipSize, want.zipSize);
    EXPECT_EQ(got.isRegister, want.isRegister);
    EXPECT_EQ(got.isRun, want.isRun);
    // Not named in the expected records, so this checks that the flag keeps its default in all
    // three.
    EXPECT_EQ(got.inSystemFolder, want.inSystemFolder);
  }

  std::vector<std::wstring> lines = {
      L"begin to pharse the ini file",
      L"the file(skin.dll) need to update, url = \"" + root + L"/skin.dll.acm\"",
      L"the file(LMUpdate.exe) need to update, url = \"" + root + L"/LMUpdate.exe.acm\"",
      L"the file(setup tool.exe) need to update, url = \"" + root + L"/setup%20tool.exe.acm\"",
      L"the ini file pharse success and filepaht = " + dir_.WPath("Update.ini"),
  };
  // The whole log is compared, so an additional message would fail the test as well.
  EXPECT_EQ(log.Messages(), lines);

  // With skin.dll installed as the manifest describes it, only two remain.
  Install("skin/skin.dll", WithCrc("skin", 0xA3F09E12));
  // The file installed above has 8 bytes while the manifest says 640: the checksum text alone
  // decides whether a file is up to date.
  r = Parse(kWorkedExample);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].fileName, L"LMUpdate.exe");
  EXPECT_EQ(r[1].fileName, L"setup tool.exe");
}

TEST_F(ManifestParserTest, CrLfAndAMissingLastLineEndReadAsLf) {
  std::string lf = kWorkedExample;
  // Dropping the last character leaves "taskend" as a final line without a line feed, in both
  // forms of the text.
  lf.pop_back();  // no line end after the last "taskend"
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto a = Parse(lf);
  auto b = Parse(crlf);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i].command, b[i].command);
    EXPECT_EQ(a[i].crcText, b[i].crcText);
    EXPECT_EQ(a[i].localPath, b[i].localPath);
  }
}

TEST_F(ManifestParserTest, TaskShapes) {
  struct Case {
    const char* what;
    std::string manifest;
    std::vector<std::wstring> files;  // file names of the records
  };
  // An intact task that many cases append after a broken one, to show that the parser finds its
  // way back to the next "src".
  std::string a = Task("a.dll", "@appdir@\\a.dll", "1");
  // Some results follow from how lines are split. "url=@downloadroot@/a?v=2" is split at its last
  // "=", so its key is not "url". A.substr(5) removes "task" and its line feed, which puts the
  // byte-order mark directly before "src" and spoils that key. In the last case the overlong url
  // line ends the reading, so the intact task behind it is lost too.
  const Case cases[] = {
      {"blanks in the key", "src=x\nurl=@downloadroot@/a\n target path =@appdir@\\a.dll\nlength=1\n"
                            "zipsize=1\ncrc=1\ntaskend\n", {L"a.dll"}},
      {"keys in other case", "src=x\nUrl=@downloadroot@/a\ntargetpath=@appdir@\\a.dll\nlength=1\n"
                             "zipsize=1\ncrc=1\n" + a, {L"a.dll"}},
      {"TARGETPATH", "src=x\nurl=@downloadroot@/a\nTARGETPATH=@appdir@\\b.dll\nlength=1\nzipsize=1\n"
                     "crc=1\n" + a, {L"a.dll"}},
      {"an = in the value", "src=x\nurl=@downloadroot@/a?v=2\ntargetpath=@appdir@\\b.dll\nlength=1\n"
                            "zipsize=1\ncrc=1\n" + a, {L"a.dll"}},
      {"url without placeholder", "src=x\nurl=http://elsewhere/b\ntargetpath=@appdir@\\b.dll\n" + a,
       {L"a.dll"}},
      {"target without placeholder", "src=x\nurl=@downloadroot@/b\ntargetpath=C:\\b.dll\n" + a,
       {L"a.dll"}},
      {"src directly after crc is lost",
       "src=b\nurl=@downloadroot@/b\ntargetpath=@appdir@\\b.dll\nlength=1\nzipsize=1\ncrc=1\n"
       "src=c\nurl=@downloadroot@/c\ntargetpath=@appdir@\\c.dll\nlength=1\nzipsize=1\ncrc=1\n",
       {L"b.dll"}},
      {"end of file after crc", "src=b\nurl=@downloadroot@/b\ntargetpath=@appdir@\\b.dll\nlength=1\n"
                                "zipsize=1\ncrc=1", {L"b.dll"}},
      {"a bare src line starts a task", "src\nurl=@downloadroot@/b\ntargetpath=@appdir@\\b.dll\n"
                                        "length=1\nzipsize=1\ncrc=1\n", {L"b.dll"}},
      {"same file twice", a + a, {L"a.dll", L"a.dll"}},
      {"an error page", "<html><body><h1>404</h1></body></html>\n", {}},
      {"empty", "", {}},
      {"byte-order mark before task", "\xEF\xBB\xBFtask\n" + a.substr(5), {L"a.dll"}},
      {"byte-order mark before src", "\xEF\xBB\xBF" + a.substr(5), {}},
      {"a cut line ends the reading",
       a + "src=b\nurl=@downloadroot@/" + std::string(300, 'b') + "\n" + a, {L"a.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::wstring> files;
    for (const UpdateFileInfo& r : Parse(c.manifest)) files.push_back(r.fileName);
    // Compares names, order and number, so a file listed twice must appear twice.
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(ManifestParserTest, ValuesAndActions) {
  struct Case {
    std::string line;  // the action line, or a changed value line
    bool isRegister, isRun, inSystem;
    std::wstring command;
  };
  const std::wstring local = install_ + L"/sub/x.dll";
  const Case cases[] = {
      {"action=regsvr32 @filename@ @system32@", true, false, true, L" \"" + system_ + L"/x.dll\" "},
      {"action=regsvr32 /s @filename@ @filename@", true, false, false,
       L" /s \"" + local + L"\" \"" + local + L"\""},
      {"action = @filename@ true", false, true, false, L"  true"},
      {"action=  IP@filename@", false, true, false, L"  IP"},
      {"action=@system32@@filename@", false, true, true, L""},
      {"action=start me", false, false, false, L""},
      {"taskend", false, false, false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = Parse("src=x\nurl=  @downloadroot@/a b\ntargetpath= @appdir@\\sub\\x.dll\n"
                   "length= -12abc\nzipsize=\t7\ncrc=  12AB\n" + c.line + "\n");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].isRegister, c.isRegister);
    EXPECT_EQ(r[0].isRun, c.isRun);
    EXPECT_EQ(r[0].inSystemFolder, c.inSystem);
    EXPECT_EQ(r[0].command, c.command);
    EXPECT_EQ(r[0].url, std::wstring(kRoot) + L"/a%20b.acm");
    EXPECT_EQ(r[0].fileName, L"x.dll");
    EXPECT_EQ(r[0].length, -12);
    EXPECT_EQ(r[0].zipSize, 7);
    EXPECT_EQ(r[0].crc, 0x12ABu);
  }
  EXPECT_EQ(Parse(Task("a", "@appdir@\\a", "12ab "))[0].crc, 0u);
  EXPECT_EQ(Parse(Task("a", "@appdir@\\a", "00000000ffffffff"))[0].crc, 0xFFFFFFFFu);
  testsupport::LogCapture log;
  EXPECT_TRUE(Parse(Task("a", "@appdir@\\a", "100000000")).empty());
  EXPECT_EQ(log.Messages()[1], L"the task(@appdir@\\a) is refused: the crc is not a 32-bit number");
  EXPECT_EQ(Parse(Task("a", "@appdir@\\a", "12xb"))[0].crc, 0u);
}

TEST_F(ManifestParserTest, SpecialProgramsAreInstalledBesideThemselves) {
  auto r = Parse(Task("a", "@appdir@\\LMUpdate.exe", "1") + Task("b", "@appdir@\\bin\\lumora.exe", "1") +
                 Task("c", "@appdir@\\lmupdate.exe", "1"));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].localPath, install_ + L"/LMUpdate.exe.tmp");
  EXPECT_EQ(r[1].localPath, install_ + L"/bin/lumora.exe.tmp");
  EXPECT_EQ(r[1].subFolder, L"bin/");
  // The special names are compared with their case: "lmupdate.exe" gets no ".tmp".
  EXPECT_EQ(r[2].localPath, install_ + L"/lmupdate.exe");
}

// The installed file is compared as text: lower case, no leading zeros.
TEST_F(ManifestParserTest, NeedsUpdateComparesTheCrcText) {
  Install("sub/x.dll", WithCrc("payload", 0x00ABCDEF));
  // A checksum of 0 is written as "0", the shortest text the comparison can meet.
  Install("LMUpdate.exe", WithCrc("", 0));
  std::filesystem::create_directories(dir_.Path("system"));
  // The same s.dll is later asked for with and without @system32@. Without it the parser looks in
  // the install folder, where the file is missing, and reports a change.
  WriteFile(dir_.Path("system/s.dll"), WithCrc("s", 0x1234));
  struct Case {
    std::string manifest;
    bool changed;
  };
  const Case cases[] = {
      {Task("x", "@appdir@\\sub\\x.dll", "abcdef"), false},
      {Task("x", "@appdir@\\sub\\x.dll", "00abcdef"), true},
      {Task("x", "@appdir@\\sub\\x.dll", "ABCDEF"), true},
      {Task("x", "@appdir@\\sub\\y.dll", "abcdef"), true},  // missing
      {Task("u", "@appdir@\\LMUpdate.exe", "0"), false},    // the program, not its .tmp
      {Task("s", "@appdir@\\s.dll", "1234", "@system32@"), false},
      {Task("s", "@appdir@\\s.dll", "1234"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    // A new engine parses each manifest, so one case's remembered checksums do not decide the
    // next.
    EXPECT_EQ(Parse(c.manifest).size(), c.changed ? 1u : 0u);
  }
}

TEST_F(ManifestParserTest, TargetsOutsideTheInstallFolderAreRefused) {
  // Besides "..", these cover an empty name, "." as a name, the folder itself and text before the
  // placeholder. "@appdir@..\a.dll" expands to a sibling whose name begins like the install
  // folder.
  const char* refused[] = {
      "@appdir@\\..\\x.dll",  "@appdir@\\a\\..\\..\\x.dll", "@appdir@\\a\\..", "@appdir@\\..",
      "@appdir@\\",           "@appdir@\\a\\.",             "@appdir@",        "x@appdir@\\a.dll",
      "/etc/@appdir@\\a.dll", "@appdir@..\\a.dll",
  };
  for (const char* target : refused) {
    SCOPED_TRACE(target);
    testsupport::LogCapture log;
    EXPECT_TRUE(Parse(Task("a", target, "1")).empty());
    auto messages = log.Messages();
    // Start, refusal and end: the parse itself still succeeds when its one task is refused.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], L"the task(" + W(target) +
                               L") is refused: the target is not a file inside the install folder");
  }
  // The log quotes a refused target escaped: it cannot forge log lines.
  testsupport::LogCapture log;
  EXPECT_TRUE(Parse(Task("a", "@appdir@\\..\\\x1b[2J\x7f", "1")).empty());
  EXPECT_EQ(log.Messages()[1],
            L"the task(@appdir@\\..\\\\x1b[2J\\x7f) is refused: the target is not a file inside the install folder");
  // Dots inside a name, a "." segment, a doubled separator and forward slashes all stay below the
  // install folder.
  const char* accepted[] = {"@appdir@\\a..b\\..c", "@appdir@\\.\\a", "@appdir@\\\\a", "@appdir@/a/b"};
  for (const char* target : accepted) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Parse(Task("a", target, "1")).size(), 1u);
  }
}

TEST_F(ManifestParserTest, TextsLongerThanARecordHoldsAreRefused) {
  auto parseWith = [&](const std::string& target, const std::string& crc, const std::string& action) {
    testsupport::LogCapture log;
    std::size_t n = Parse(Task("a", target, crc, action)).size();
    auto messages = log.Messages();
    bool logged = messages.size() == 3 && messages[1].find(L") is refused: a text is too long") !=
                                              std::wstring::npos;
    EXPECT_EQ(logged, n == 0);
    return n;
  };
  EXPECT_EQ(parseWith("@appdir@\\a", std::string(41, '0') + "1234abcd", ""), 1u);
  EXPECT_EQ(parseWith("@appdir@\\a", std::string(42, '0') + "1234abcd", ""), 0u);
  // command: a space, the installed path in quotes and the rest.
  std::size_t rest = 259 - 1 - (install_.size() + 2) - 2;
  EXPECT_EQ(parseWith("@appdir@\\a", "1", "regsvr32 @filename@" + std::string(rest, 'p')), 1u);
  EXPECT_EQ(parseWith("@appdir@\\a", "1", "regsvr32 @filename@" + std::string(rest + 1, 'p')), 0u);
}

// A path the manifest allows but some client cannot hold fails the whole
// run before anything is fetched; one leaving the installation is still skipped.
TEST_F(ManifestParserTest, TargetsSomeClientCannotHoldFailTheRun) {
  const std::string room(259 - install_.size() - 1, 'f');  // the longest name directly inside
  const std::string longSystem = dir_.Path("system") + std::string(40, 's');
  std::filesystem::create_directories(longSystem);
  testsupport::ScopedEnv system("LMUPDATE_SYSTEM_DIR", longSystem);
  const std::string systemRoom(259 - longSystem.size() - 1, 's');
  struct Case {
    std::string target;
    std::string action;
    std::wstring cause;  // empty: the task is taken
  };
  const Case cases[] = {
      {"@appdir@\\sub\\nul.txt", "", L"\"nul.txt\" is a device name on Windows"},
      {"@appdir@\\CON\\a.dll", "", L"\"CON\" is a device name on Windows"},
      {"@appdir@\\lpt1", "", L"\"lpt1\" is a device name on Windows"},
      {"@appdir@\\a.txt:evil", "", L"\"a.txt:evil\" holds \":\", which Windows does not allow in a name"},
      {"@appdir@\\LMUpdate.exe.", "", L"\"LMUpdate.exe.\" ends with a dot, which Windows drops"},
      {"@appdir@\\x.dll  ", "", L"\"x.dll  \" ends with a space, which Windows drops"},
      {"@appdir@\\tools \\x.dll", "", L"\"tools \" ends with a space, which Windows drops"},
      {"@appdir@\\" + Cp936(std::wstring(82, L'\u6587')) + "n", "", L""},  // 247 bytes in UTF-8
      {"@appdir@\\" + Cp936(std::wstring(83, L'\u6587')), "",
       L"\"" + std::wstring(83, L'\u6587') +
           L"\" is 249 bytes long; with the working folder's \".acm.tmp\" it would pass a file system's 255 (at most 247)"},
      {"@appdir@\\" + Cp936(std::wstring(85, L'\u6587')) + "\\a", "", L""},
      {"@appdir@\\" + Cp936(std::wstring(86, L'\u6587')) + "\\a", "",
       L"\"" + std::wstring(86, L'\u6587') + L"\" is 258 bytes long (a file system holds 255)"},
      {"@appdir@\\" + room, "", L""},
      {"@appdir@\\" + room + "f", "", L"the installed path would be 260 characters (Windows takes at most 259)"},
      {"@appdir@\\" + room.substr(17) + "\\LMUpdate.exe", "", L""},
      {"@appdir@\\" + room.substr(16) + "\\LMUpdate.exe", "",
       L"the installed path would be 260 characters (Windows takes at most 259)"},  // with its ".tmp"
      {"@appdir@\\" + systemRoom, "@system32@", L""},
      {"@appdir@\\" + systemRoom + "s", "regsvr32 @filename@ @system32@",
       L"the installed path would be 260 characters (Windows takes at most 259)"},
      {"@appdir@\\" + room.substr(2) + "\\a", "@system32@@filename@", L""},
      {"@appdir@\\" + room.substr(1) + "\\a", "@system32@@filename@",
       L"the installed path would be 260 characters (Windows takes at most 259)"},  // where it is run
      {"@appdir@\\..\\nul.txt", "", L""},  // outside: skipped as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    testsupport::LogCapture log;
    const std::string before = Task("ok", "@appdir@\\ok.dll", "1");
    auto r = Parse(before + Task("a", c.target, "1", c.action) + Task("z", "@appdir@\\z.dll", "1"), c.cause.empty());
    const bool outside = c.target.find("..") != std::string::npos;
    if (!c.cause.empty()) {
      const std::wstring cause =
          L"the task(" + OutsideText(platform::Cp936ToWide(c.target)) + L") cannot be installed: " + c.cause;
      EXPECT_TRUE(r.empty());  // nor the tasks before it
      EXPECT_EQ(changed_, 0);
      EXPECT_EQ(log.Messages(), (std::vector<std::wstring>{L"begin to pharse the ini file",
                                                           L"the file(ok.dll) need to update, url = \"" +
                                                               std::wstring(kRoot) + L"/ok.acm\"",
                                                           L"cause: " + cause}));
      EXPECT_EQ(engine_->taskRefusal, cause);
      EXPECT_EQ(engine_->RunTasks(nullptr, false), UPDATE_ERR_MANIFEST);
      EXPECT_EQ(engine_->phase, RunPhase::Manifest);  // no phase began
    } else {
      EXPECT_EQ(r.size(), outside ? 2u : 3u);
      EXPECT_EQ(engine_->taskRefusal, L"");
    }
  }
}

TEST_F(ManifestParserTest, ALongDownloadRootMakesTheUrlTooLong) {
  testsupport::LogCapture log;
  WriteFile(dir_.Path("Update.ini"), Task("a", "@appdir@\\a", "1"));
  CUpdateEngine engine;
  // The root has 11 + 243 = 254 characters, and "/a.acm" brings the url to 260, one over the
  // limit. The engine is set up here because Parse uses its own fixed root.
  engine.downloadRoot = L"http://srv/" + std::wstring(243, L'd');
  engine.installFolder = install_;
  engine.manifestPath = dir_.WPath("Update.ini");
  engine.manifestReady = 1;
  EXPECT_TRUE(engine.LoadManifest());
  int changed = 0;
  EXPECT_TRUE(engine.ParseManifest(changed));
  // The refused task is not counted, although the parse returns true.
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(log.Messages()[1], L"the task(@appdir@\\a) is refused: a text is too long");
}

// The manifest is opened for reading and writing: a missing file fails the run,
// and so does a read-only one (unless the tests run with rights that ignore it).
TEST_F(ManifestParserTest, AManifestThatCannotBeOpenedForWritingFails) {
  WriteFile(dir_.Path("ro.ini"), Task("a", "@appdir@\\a", "1"));
  chmod(dir_.Path("ro.ini").c_str(), 0444);
  std::vector<std::string> paths = {dir_.Path("missing.ini")};
  // Rights that ignore the file mode would let the file open after all, so the case is added only
  // when writing is really denied.
  if (access(dir_.Path("ro.ini").c_str(), W_OK) != 0) paths.push_back(dir_.Path("ro.ini"));
  for (const std::string& path : paths) {
    testsupport::LogCapture log;
    CUpdateEngine engine;
    engine.manifestPath = W(path);
    engine.manifestReady = 1;
    // Loading reports success although the file cannot be opened; the cause is kept and logged by
    // the parse.
    EXPECT_TRUE(engine.LoadManifest());  // without a signed list the parse reports it
    int changed = 0;
    EXPECT_FALSE(engine.ParseManifest(changed));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::wstring>{L"begin to pharse the ini file", L"the ini pharse failed",
                                         path == paths[0] ? L"cause: No such file or directory"
                                                          : L"cause: Permission denied"}));
    // The run then fails as it does without a manifest, not as an empty success.
    EXPECT_EQ(engine.manifestReady, 0);
    // ParseManifest has reset manifestReady, and RunTasks then answers with the manifest error.
    EXPECT_EQ(engine.RunTasks(nullptr, false), UPDATE_ERR_MANIFEST);
  }
}

TEST_F(ManifestParserTest, ReadKeyValueSplitsAtTheLastEquals) {
  CUpdateEngine engine;
  // Starts with old text to show that a line with another key empties the value too.
  std::wstring value = L"stale";
  // The last "=" is the one before the final blank, so the part in front becomes "action=x" and
  // does not match.
  EXPECT_TRUE(engine.ReadKeyValue(L" a c tion =  x = ", L"action", value, false) == false);
  EXPECT_EQ(value, L"");
  EXPECT_TRUE(engine.ReadKeyValue(L" ac tion =  x  ", L"action", value, false));
  EXPECT_EQ(value, L"  x  ");
  // Trimming takes the leading blanks alone; the tab and blank at the end remain part of the
  // value.
  EXPECT_TRUE(engine.ReadKeyValue(L"crc=  x\t ", L"crc", value, true));
  EXPECT_EQ(value, L"x\t ");
  EXPECT_TRUE(engine.ReadKeyValue(L"src", L"src", value, true));
  EXPECT_EQ(value, L"");
  EXPECT_FALSE(engine.ReadKeyValue(L" src", L"src", value, true));  // no "=", taken unchanged
  EXPECT_FALSE(engine.ReadKeyValue(L"Src=a", L"src", value, true));
}

}  // namespace
