/*
 * Publishes small builds made in a temporary folder and examines the result from the receiving
 * side: the updater's engine downloads, parses and unpacks it, the zip reader extracts it, and the
 * delta applier rebuilds files from it. The fixture writes the build, runs the option parser and
 * Publish together, and reads the manifest back as UTF-8. Other tests compare whole output folders
 * byte by byte, or expect a refusal with an exact problem line. The delta tests extend the fixture
 * with an earlier copy of the build.
 */
#include "publisher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "archive/cnk_zip.h"
#include "delta/delta_applier.h"
#include "delta/delta_list.h"
#include "engine/crc_ex.h"
#include "engine/update_engine.h"
#include "platform/text_convert.h"
#include "run_program.h"
#include "test_http_server.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::W;
using Args = std::vector<std::string>;

// Lines of words mixed with random runs, so that it packs like a program.
std::string MixedBytes(std::size_t size, unsigned seed) {
  // The standard fixes the sequence of mt19937 for a given seed, so the same size and seed give
  // the same bytes in every run.
  std::mt19937 random(seed);
  const char* words[] = {"update", "client", "lumora", "package", "value", "manifest"};
  std::string bytes;
  // Seven rounds in ten add a word of about 7 bytes and three add 48 random bytes, so roughly
  // three quarters of the output is hard to compress and the rest packs well.
  while (bytes.size() < size) {
    if (random() % 10 < 7) {
      bytes += words[random() % 6];
      bytes += random() % 5 ? ' ' : '\n';
    } else {
      for (int i = 0; i < 48; ++i) bytes += static_cast<char>(random());
    }
  }
  // The last round may overshoot, so the text is cut to the exact size asked for.
  bytes.resize(size);
  return bytes;
}

std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

std::string Hex(std::uint32_t crc) {
  // Lower case without leading zeros, the form the manifest's crc line has; eight digits and the
  // terminator fit easily.
  char text[16];
  std::snprintf(text, sizeof text, "%x", crc);
  return text;
}

// Every file below `folder` by relative path, with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Folders are skipped, so comparing two results compares file names and bytes but not empty
  // folders. The map also puts the names in a fixed order.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = *ReadFile(entry.path().string());
  return files;
}

// Each test gets its own temporary folder, with the input under "build" and the output under "out"
// unless a test names another.
class PublisherTest : public ::testing::Test {
 protected:
  // Parent folders are made as needed, so a test can name a nested file directly. Writing an
  // existing path replaces its bytes, which is how tests change a build between runs.
  void Put(const std::string& relative, const std::string& bytes) {
    const fs::path path = dir_.Path("build/" + relative);
    fs::create_directories(path.parent_path());
    testsupport::WriteFile(path.string(), bytes);
  }

  // The sample client: folders, a Chinese name, an empty file, a large file
  // and one of the programs installed under a ".tmp" name.
  void MakeSampleBuild() {
    // Six files in all; the counts expected by the tests below rest on that number.
    Put("bin/app.dll", MixedBytes(70'000, 1));
    Put("技能/地图.dat", "地图数据\n");
    Put("empty.dat", "");
    Put("big/large.bin", MixedBytes(20u << 20, 2));
    Put("LMUpdate.exe", MixedBytes(5'000, 3));
    Put("readme.txt", "read me\n");
  }

  // Goes through the real option parser, so these tests cover the command line and Publish
  // together. The output name is relative to the temporary folder.
  PublishResult Run(const Args& extra, const std::string& out = "out") {
    Args args = {dir_.Path("build"), dir_.Path(out)};
    args.insert(args.end(), extra.begin(), extra.end());
    const ParsedOptions parsed = ParsePublishOptions(args);
    // Not fatal: a bad argument list marks the test as failed, but Publish is still run.
    EXPECT_EQ(parsed.error, "");
    return Publish(parsed.options);
  }

  std::string Manifest(const std::string& out = "out") {
    // A missing manifest gives an empty string, so a search for text that should be present fails
    // instead of crashing.
    std::wstring text = platform::Cp936ToWide(ReadFile(dir_.Path(out + "/Update.ini")).value_or(""));
    return platform::WideToUtf8(text);
  }

  testsupport::TempDir dir_;
};

// What the updater should make of one published file; the flags and the command default to a file
// without an action.
struct Expected {
  std::string relative;
  bool isRegister = false;
  bool isRun = false;
  std::wstring command;  // with {install} standing for the installation folder
};

// Takes one release through the whole chain: publish, serve over HTTP, download the manifest,
// parse it, then download and unpack the packages. With an empty installation folder all six files
// count as changed.
TEST_F(PublisherTest, ReleaseIsServedParsedAndUnpackedByTheUpdater) {
  MakeSampleBuild();
  const PublishResult result = Run({"--register", "bin/app.dll", "--run", "LMUpdate.exe=@filename@ /quiet false"});
  ASSERT_EQ(result.exitCode, kPublishOk) << ::testing::PrintToString(result.problems);
  EXPECT_EQ(result.files, 6u);
  EXPECT_EQ(result.packages, 6u);

  // Points the engine's system folder into the temporary folder, so the test does not depend on
  // the machine's own.
  testsupport::ScopedEnv system("LMUPDATE_SYSTEM_DIR", dir_.Path("system"));
  testsupport::TestHttpServer server(testsupport::TestHttpServer::Options{dir_.Path("out")});
  fs::create_directories(dir_.Path("install"));
  const std::wstring install = dir_.WPath("install");
  CUpdateEngine engine;
  engine.Init(server.WUrl("/files"), install, dir_.WPath("base"));
  ASSERT_EQ(engine.DownloadManifest(), 1);
  int changed = 0;
  ASSERT_TRUE(engine.ParseManifest(changed));

  // Manifest order is the sorted order of the relative paths.
  const Expected expected[] = {
      {"LMUpdate.exe", false, true, L" /quiet false"},
      {"big/large.bin", false, false, L""},
      {"bin/app.dll", true, false, L" /s \"" + install + L"/bin/app.dll\""},
      {"empty.dat", false, false, L""},
      {"readme.txt", false, false, L""},
      {"技能/地图.dat", false, false, L""},
  };
  ASSERT_EQ(changed, 6);
  // The engine keeps its result as a linked list. It is walked in step with the expected rows, and
  // the null check after the loop shows that there are no further entries.
  const UpdateFileInfo* r = engine.updateList.head;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.relative);
    ASSERT_NE(r, nullptr);
    const std::wstring relative = W(e.relative);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "readme.txt" stays whole and
    // its folder is empty. "bin/app.dll" gives "app.dll" and "bin/".
    const std::wstring name = relative.substr(relative.rfind(L'/') + 1);
    const std::wstring folder = relative.substr(0, relative.size() - name.size());
    const std::string source = dir_.Path("build/" + e.relative);
    const std::uint32_t crc = CRC_Ex().FileCrc(W(source));
    // Packages lie flat by file name; the folder appears only in the local path.
    EXPECT_EQ(r->url, server.WUrl("/files/") + name + L".acm");
    // The updater's own program is installed under a ".tmp" name; the other files in this build
    // keep their names.
    EXPECT_EQ(r->localPath, install + L"/" + relative + (name == L"LMUpdate.exe" ? L".tmp" : L""));
    EXPECT_EQ(r->fileName, name);
    EXPECT_EQ(r->subFolder, folder);
    EXPECT_EQ(r->length, static_cast<std::int32_t>(fs::file_size(source)));
    EXPECT_EQ(r->crc, crc);
    EXPECT_EQ(r->crcText, W(Hex(crc)));
    // The manifest's zipsize must be the true size of the package on disk, not that of the source
    // file.
    EXPECT_EQ(r->zipSize, static_cast<std::int32_t>(fs::file_size(dir_.Path("out/" + e.relative.substr(
                                                                         e.relative.rfind('/') + 1) + ".acm"))));
    EXPECT_EQ(r->isRegister, e.isRegister);
    EXPECT_EQ(r->isRun, e.isRun);
    EXPECT_FALSE(r->inSystemFolder);
    EXPECT_EQ(r->command, e.command);
    r = r->next;
  }
  EXPECT_EQ(r, nullptr);

  // The updater's own download and unpack passes (Extract, then the crc check).
  ASSERT_TRUE(engine.DownloadPackages(nullptr));
  ASSERT_TRUE(engine.UnpackPackages(nullptr));
  for (const Expected& e : expected)
    EXPECT_EQ(ReadFile(dir_.Path("base/lumora/" + e.relative)), ReadFile(dir_.Path("build/" + e.relative)))
        << e.relative;
}

// Pins the manifest's exact bytes with a single one-byte file, so the line order, the CRLF endings
// and the encoding all count.
TEST_F(PublisherTest, ManifestIsCodePage936WithCrLf) {
  Put("技能/地图.dat", "x");
  ASSERT_EQ(Run({}).exitCode, kPublishOk);
  const std::string bytes = *ReadFile(dir_.Path("out/Update.ini"));
  const std::string crc = Hex(CRC_Ex().Compute("x", 1));
  // The url line names the file without ".acm"; the updater adds that. Folders in targetpath are
  // separated by backslashes although the build path used a slash. A hex escape runs on as long as
  // hex digits follow, so text placed after one must not begin with such a digit; here a dot or a
  // backslash follows.
  std::string expected = "task\r\nsrc=\xb5\xd8\xcd\xbc.dat\r\nurl=@downloadroot@/\xb5\xd8\xcd\xbc.dat\r\n"
                         "targetpath=@appdir@\\\xbc\xbc\xc4\xdc\\\xb5\xd8\xcd\xbc.dat\r\nlength=1\r\nzipsize=" +
                         std::to_string(fs::file_size(dir_.Path("out/地图.dat.acm"))) + "\r\ncrc=" + crc +
                         "\r\ntaskend\r\n";
  EXPECT_EQ(bytes, expected);
}

// Uses the zip reader directly, without a manifest or an engine, so a failure here points at the
// package itself. The empty file and the 20 MiB file are among the cases.
TEST_F(PublisherTest, EveryPackageExtractsToItsSource) {
  MakeSampleBuild();
  ASSERT_EQ(Run({}).exitCode, kPublishOk);
  CCNKZip* zip = CreateZipObject();
  ASSERT_NE(zip, nullptr);
  fs::create_directories(dir_.Path("x"));
  for (const auto& [relative, bytes] : Contents(dir_.Path("build"))) {
    // The sample names are unique without their folders, so all results can be extracted side by
    // side.
    const std::string name = fs::path(relative).filename().string();
    EXPECT_EQ(zip->Extract(dir_.WPath("out/" + name + ".acm").c_str(), dir_.WPath("x/" + name).c_str()), 1) << name;
    EXPECT_EQ(ReadFile(dir_.Path("x/" + name)), bytes) << name;
  }
  ReleaseZipObject(zip);
}

// Nothing that varies between runs, such as a time or the order in which workers finish, may reach
// the output.
TEST_F(PublisherTest, TwoRunsGiveIdenticalBytes) {
  MakeSampleBuild();
  ASSERT_EQ(Run({"--register", "app.dll"}, "one").exitCode, kPublishOk);
  ASSERT_EQ(Run({"--register", "app.dll"}, "two").exitCode, kPublishOk);
  const auto one = Contents(dir_.Path("one")), two = Contents(dir_.Path("two"));
  // Six packages and Update.ini.
  EXPECT_EQ(one.size(), 7u);
  for (const auto& [name, bytes] : one) EXPECT_TRUE(two.count(name) && two.at(name) == bytes) << name;
  // The loop only looks from the first folder to the second; equal sizes rule out extra files in
  // the second.
  EXPECT_EQ(one.size(), two.size());
}

// One file is changed and one is added after the first release. The manifest must still name all
// seven files, while only two packages are written.
TEST_F(PublisherTest, OnlyChangedPacksChangedAndNewFiles) {
  MakeSampleBuild();
  ASSERT_EQ(Run({}, "old").exitCode, kPublishOk);
  Put("readme.txt", "read me again\n");
  Put("new/added.dll", "added");
  const PublishResult result = Run({"--only-changed", dir_.Path("old/Update.ini")}, "delta");
  ASSERT_EQ(result.exitCode, kPublishOk) << ::testing::PrintToString(result.problems);
  EXPECT_EQ(result.files, 7u);
  EXPECT_EQ(result.packages, 2u);
  auto delta = Contents(dir_.Path("delta"));
  // The two packages and Update.ini; packages of unchanged files are not copied over.
  EXPECT_EQ(delta.size(), 3u);
  EXPECT_TRUE(delta.count("readme.txt.acm") && delta.count("added.dll.acm"));

  // The manifest is the one a full run writes: unchanged files keep their zipsize.
  ASSERT_EQ(Run({}, "full").exitCode, kPublishOk);
  // A full run over the same build serves as the reference.
  EXPECT_EQ(delta["Update.ini"], *ReadFile(dir_.Path("full/Update.ini")));
}

TEST_F(PublisherTest, ExcludedFilesAndFoldersAreLeftOut) {
  MakeSampleBuild();
  Put("bin/app.pdb", "symbols");
  Put("logs/today/run.log", "log");
  const PublishResult result = Run({"--exclude", "*.pdb", "--exclude", "logs", "--exclude", "big/**"});
  ASSERT_EQ(result.exitCode, kPublishOk);
  EXPECT_EQ(result.files, 5u);
  const std::string manifest = Manifest();
  EXPECT_EQ(manifest.find("app.pdb"), std::string::npos);
  EXPECT_EQ(manifest.find("run.log"), std::string::npos);
  EXPECT_EQ(manifest.find("large.bin"), std::string::npos);
  // Guards against a pattern that takes too much: app.dll lies in the same folder as the excluded
  // app.pdb.
  EXPECT_NE(manifest.find("targetpath=@appdir@\\bin\\app.dll\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_.Path("out/app.pdb.acm")));
  EXPECT_FALSE(fs::exists(dir_.Path("out/large.bin.acm")));
}

// The options of one run and how the updater's parser must read the single file they apply to.
struct ActionCase {
  Args options;
  bool isRegister;
  bool isRun;
  bool inSystemFolder;
  std::wstring command;  // {install} and {system} stand for the two folders
};

// Checks the manifest's action text by its effect on the parser. The command holds only
// parameters: for a run action what follows the file, for a register action what follows regsvr32.
TEST_F(PublisherTest, ActionsReachTheParserAsAsked) {
  Put("sub/x.dll", "x");
  testsupport::ScopedEnv system("LMUPDATE_SYSTEM_DIR", dir_.Path("system"));
  const std::wstring install = dir_.WPath("install"), systemFolder = dir_.WPath("system");
  // A file can be named by its bare name or by its path. With --system32 the folder "sub" is
  // dropped from the target, so sub/x.dll ends up directly in the system folder.
  const ActionCase cases[] = {
      {{"--run", "x.dll"}, false, true, false, L""},
      {{"--run", "sub/x.dll=@filename@ /quiet false"}, false, true, false, L" /quiet false"},
      {{"--run", "x.dll", "--system32", "x.dll"}, false, true, true, L" "},
      {{"--register", "x.dll"}, true, false, false, L" /s \"" + install + L"/sub/x.dll\""},
      {{"--register", "x.dll", "--system32", "sub/x.dll"}, true, false, true, L" /s \"" + systemFolder + L"/x.dll\" "},
      {{"--register", "x.dll=regsvr32 /u @filename@"}, true, false, false, L" /u \"" + install + L"/sub/x.dll\""},
      {{"--system32", "x.dll"}, false, false, true, L""},
      {{}, false, false, false, L""},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // Each case starts without a manifest from the case before.
    fs::remove_all(dir_.Path("out"));
    ASSERT_EQ(Run(c.options).exitCode, kPublishOk);
    CUpdateEngine engine;
    engine.downloadRoot = L"http://srv";
    engine.installFolder = install;
    engine.manifestPath = dir_.WPath("out/Update.ini");
    engine.manifestReady = 1;
    ASSERT_TRUE(engine.LoadManifest());
    int changed = 0;
    ASSERT_TRUE(engine.ParseManifest(changed));
    ASSERT_EQ(changed, 1);
    const UpdateFileInfo& r = *engine.updateList.head;
    EXPECT_EQ(r.isRegister, c.isRegister);
    EXPECT_EQ(r.isRun, c.isRun);
    EXPECT_EQ(r.inSystemFolder, c.inSystemFolder);
    EXPECT_EQ(r.command, c.command);
  }
}

// A build that must be refused: its files, the extra options and the complete problem line
// expected.
struct Refusal {
  const char* what;
  std::vector<std::string> files;
  Args options;
  std::string line;  // one of the lines given
  std::uint64_t size = 0;  // when not 0, the files' size (sparse)
};

// Each case breaks one rule and expects its own message. The checks run before the output folder
// is created, so not even an empty folder may remain.
TEST_F(PublisherTest, RefusalsWriteNothing) {
  // The lengths are chosen to cross 259. The path is 120 + 1 + 140 + 6 = 267 characters; the
  // package address is 100 + 1 + 160 + 4 = 265, the 4 being ".acm".
  const std::string longFolder(140, 'f');
  const std::string longName(160, 'n');
  // Each of these characters takes 3 bytes in UTF-8, so the name has 82 * 3 + 2 = 248 bytes. With
  // the 8 bytes of ".acm.tmp" that makes 256, one more than the limit.
  std::string nameOf248Bytes;  // 82 CJK characters and "ab": short in characters, long in bytes
  for (int i = 0; i < 82; ++i) nameOf248Bytes += "\u6587";
  nameOf248Bytes += "ab";
  // Programs installed under a temporary name count 4 more for ".tmp": 120 + 1 + 130 + 11 + 4 =
  // 266 for lumora.exe. The upper-case row gives 120 + 1 + 126 + 13 + 4 = 264, which shows that
  // these names are matched without regard to case. The three placeholders each become a space and
  // a quoted 126-character path, so the parameters come to 3 * 129 = 387.
  const Refusal cases[] = {
      {"same name twice", {"a/x.dll", "b/x.dll"}, {}, "b/x.dll: the name is also used by a/x.dll (packages lie side by side by name)"},
      {"space", {"a b.dll"}, {}, "a b.dll: the name holds white space (the updater cuts the package address there)"},
      {"tab", {"a\tb.dll"}, {}, "a\tb.dll: the path holds a control character"},
      {"equals in a name", {"a=b.dll"}, {}, "a=b.dll: the path holds \"=\" (its manifest line would not be read)"},
      {"equals in a folder", {"v=2/a.dll"}, {}, "v=2/a.dll: the path holds \"=\" (its manifest line would not be read)"},
      {"backslash", {"a\\b.dll"}, {}, "a\\b.dll: the path holds a backslash (the manifest's folder separator)"},
      {"placeholder", {"@appdir@.dll"}, {}, "@appdir@.dll: the path holds a placeholder of the manifest"},
      {"code page 936", {"ก.dll"}, {}, "ก.dll: the path cannot be written in code page 936"},
      {"long path", {longFolder + "/x.dll"}, {},
       longFolder + "/x.dll: the installed path would be 267 characters with an 120-character installation folder (at most 259)"},
      {"long address", {longName}, {},
       longName + ": the package address would be 265 characters with a 100-character download root (at most 259)"},
      {"long special program", {std::string(130, 'f') + "/lumora.exe"}, {},
       std::string(130, 'f') + "/lumora.exe: the installed path would be 266 characters with an 120-character installation folder (at most 259)"},
      {"run of a missing file", {"a.dll"}, {"--run", "b.exe"}, "b.exe: --run names no file of the build folder"},
      {"register of a missing path", {"a.dll"}, {"--register", "sub/a.dll"}, "sub/a.dll: --register names no file of the build folder"},
      {"system32 of a missing file", {"a.dll"}, {"--system32", "b.dll"}, "b.dll: --system32 names no file of the build folder"},
      {"action of an excluded file", {"a.dll", "b.pdb"}, {"--exclude", "*.pdb", "--run", "b.pdb"}, "b.pdb: --run names no file of the build folder"},
      {"two actions", {"a.dll"}, {"--run", "a.dll", "--register", "a.dll"}, "a.dll: given two actions"},
      {"long parameters", {"a.dll"}, {"--register", "a.dll=regsvr32 @filename@ @filename@ @filename@"},
       "a.dll: the action's parameters would be 387 characters (at most 259)"},
      {"action line", {"a.dll"}, {"--run", "a.dll=@filename@ " + std::string(250, 'p')},
       "a.dll: the action line would be 268 characters (at most 259)"},
      {"action outside code page 936", {"a.dll"}, {"--run", "a.dll=@filename@ ก"},
       "a.dll: the action cannot be written in code page 936"},
      {"missing previous manifest", {"a.dll"}, {"--only-changed", "/no/such/Update.ini"},
       "/no/such/Update.ini: the previous manifest cannot be read"},
      {"missing earlier build", {"a.dll"}, {"--delta-from", "/no/such/build"}, "/no/such/build: not a folder"},
      {"name of 248 bytes", {nameOf248Bytes}, {},
       nameOf248Bytes + ": \"" + nameOf248Bytes +
           "\" is 248 bytes long; with the working folder's \".acm.tmp\" it would pass a file system's 255 (at most 247)"},
      // What Windows cannot hold, whichever system publishes: the updater refuses it.
      {"device name", {"nul.txt"}, {}, "nul.txt: \"nul.txt\" is a device name on Windows"},
      {"device folder", {"Com1/a.dll"}, {}, "Com1/a.dll: \"Com1\" is a device name on Windows"},
      {"stream", {"a.txt:evil"}, {}, "a.txt:evil: \"a.txt:evil\" holds \":\", which Windows does not allow in a name"},
      {"trailing dot", {"LMUpdate.exe."}, {}, "LMUpdate.exe.: \"LMUpdate.exe.\" ends with a dot, which Windows drops"},
      {"trailing space in a folder", {"tools /a.dll"}, {}, "tools /a.dll: \"tools \" ends with a space, which Windows drops"},
      {"special program in another case", {std::string(126, 'f') + "/LMUPDATE.EXE"}, {},
       std::string(126, 'f') + "/LMUPDATE.EXE: the installed path would be 264 characters with an 120-character installation folder (at most 259)"},
      {"deflated file near 4 GiB", {"big.dll"}, {},
       "big.dll: the file is too large for a package (about 4 GiB or more would need ZIP64, which the updater cannot read)",
       0xFFF00000u},
      {"stored file whose directory would start at 4 GiB", {"big.zip"}, {},
       "big.zip: the file is too large for a package (about 4 GiB or more would need ZIP64, which the updater cannot read)",
       0xFFFFFFFFu - 30 - 7 - 17},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders go, since a file left from the case before could cause a refusal of its own and
    // hide the one being tested.
    fs::remove_all(dir_.Path("build"));
    fs::remove_all(dir_.Path("out"));
    for (const std::string& file : c.files) {
      Put(file, "data");
      // Growing the file sets its size without writing the data, so the cases near 4 GiB stay
      // quick.
      if (c.size) fs::resize_file(dir_.Path("build/" + file), c.size);
    }
    const PublishResult result = Run(c.options);
    EXPECT_EQ(result.exitCode, kPublishRefused);
    // Searches for the line instead of comparing the whole list, because one build can break
    // several rules at once.
    EXPECT_NE(std::find(result.problems.begin(), result.problems.end(), c.line), result.problems.end())
        << ::testing::PrintToString(result.problems);
    EXPECT_FALSE(fs::exists(dir_.Path("out")));
  }
}

// The folder must be recognised however it is written. The last run uses "build-out", whose name
// merely begins like the build folder's, so comparing the start of the text would not be enough.
TEST_F(PublisherTest, OutputFolderInsideTheBuildFolderIsRefused) {
  Put("a.dll", "a");
  fs::create_directories(dir_.Path("elsewhere"));
  // A link outside the build that leads back into it: elsewhere/link/out is really build/out.
  fs::create_directory_symlink(dir_.Path("build"), dir_.Path("elsewhere/link"));
  // The build folder itself, a folder below it, the same folder through ".." with a trailing
  // slash, and the way through the link.
  for (const std::string& out : {dir_.Path("build"), dir_.Path("build/out"), dir_.Path("build/../build/out/"),
                                 dir_.Path("elsewhere/link/out")}) {
    ParsedOptions parsed = ParsePublishOptions({dir_.Path("build"), out});
    const PublishResult result = Publish(parsed.options);
    EXPECT_EQ(result.exitCode, kPublishRefused) << out;
    // The message repeats the path as it was given, not its resolved form.
    EXPECT_EQ(result.problems, std::vector<std::string>{out + ": the output folder lies inside the build folder"});
  }
  EXPECT_FALSE(fs::exists(dir_.Path("build/out")));
  // Beside it, or above it, is fine.
  EXPECT_EQ(Run({}, "build-out").exitCode, kPublishOk);
}

// The program itself: exit codes and one line per problem.
TEST_F(PublisherTest, ProgramExitCodes) {
  // Needs LMU_BINARY_DIR to name the folder whose bin subfolder holds the built program; without
  // it the test fails at once.
  const char* binary = std::getenv("LMU_BINARY_DIR");
  ASSERT_NE(binary, nullptr);
  const std::string program = std::string(binary) + "/bin/lmpublish";
  Put("a b.dll", "x");
  Put("c.dll", "x");

  // A refused build exits with 1, and standard error holds exactly one prefixed line. The usage
  // error below exits with 2, so a script can tell the two apart.
  auto refused = testsupport::RunProgram({program, dir_.Path("build"), dir_.Path("out")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.error, "lmpublish: a b.dll: the name holds white space (the updater cuts the package address there)\n");
  EXPECT_FALSE(fs::exists(dir_.Path("out")));

  auto usage = testsupport::RunProgram({program, dir_.Path("build")});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.error, "lmpublish: expected BUILD_FOLDER and OUT_FOLDER (see lmpublish --help)\n");

  // Help goes to standard output and counts as success.
  auto help = testsupport::RunProgram({program, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("installation folder of 120 characters"), std::string::npos);

  // Removing the one bad file is enough to make the same command succeed. With --quiet nothing may
  // appear on standard error.
  fs::remove(dir_.Path("build/a b.dll"));
  auto ok = testsupport::RunProgram({program, dir_.Path("build"), dir_.Path("out"), "--quiet"});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.error, "");
  EXPECT_TRUE(fs::exists(dir_.Path("out/c.dll.acm")));
}

// Thirty small files give the workers a chance to finish out of order; the counter must still rise
// by one with each call.
TEST_F(PublisherTest, ProgressIsReportedForEveryFile) {
  for (int i = 0; i < 30; ++i) Put("f" + std::to_string(i), std::to_string(i));
  std::vector<std::size_t> done;
  const ParsedOptions parsed = ParsePublishOptions({dir_.Path("build"), dir_.Path("out")});
  // The vector needs no lock, because the calls come one at a time even though they come from
  // different threads. It is read only after Publish has returned.
  const PublishResult result = Publish(parsed.options, [&](std::size_t n, std::size_t total) {
    EXPECT_EQ(total, 30u);
    done.push_back(n);
  });
  ASSERT_EQ(result.exitCode, kPublishOk);
  ASSERT_EQ(done.size(), 30u);
  for (std::size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], i + 1);
}

}  // namespace

namespace {

// The link must be reported by its name in the build, neither followed nor silently skipped. Only
// the absence of Update.ini is checked here, not that of the whole output folder.
TEST_F(PublisherTest, LinkToAFolderFails) {
  Put("a.dll", "a");
  fs::create_directories(dir_.Path("elsewhere"));
  fs::create_directory_symlink(dir_.Path("elsewhere"), dir_.Path("build/linked"));
  const PublishResult result = Run({});
  EXPECT_EQ(result.exitCode, kPublishRefused);
  EXPECT_EQ(result.problems, std::vector<std::string>{"linked: is a link to a folder"});
  EXPECT_FALSE(fs::exists(dir_.Path("out/Update.ini")));
}

// The sample build as it was, and the sample build after a small change.
class DeltaPublishTest : public PublisherTest {
 protected:
  void SetUp() override {
    MakeSampleBuild();
    // The copy has to be taken before the changes below, as it plays the part of the installed
    // version.
    fs::copy(dir_.Path("build"), dir_.Path("old"), fs::copy_options::recursive);
    std::string app = *ReadFile(dir_.Path("build/bin/app.dll"));
    // Fourteen inserted bytes move everything after them, and one later byte is altered as well. A
    // delta must cope with shifted data, not only with bytes changed in place.
    app.insert(30'000, "a new function");
    // Read and written after the insertion, so the offset refers to the longer text.
    app[50'000] = static_cast<char>(app[50'000] + 1);
    Put("bin/app.dll", app);
    Put("readme.txt", "read me, changed entirely\n");
    // Exists only in the new build, so there is nothing to make a delta from.
    Put("new/added.dll", MixedBytes(9'000, 4));
  }

  // A missing or unreadable list gives an empty vector, so the tests fail on the number of entries
  // and do not go on to use one that is absent.
  std::vector<delta::DeltaEntry> Deltas(const std::string& out) {
    return delta::ReadDeltaList(ReadFile(dir_.Path(out + "/Update.delta")).value_or("")).value_or(
        std::vector<delta::DeltaEntry>{});
  }
};

// Publishes the same build with and without an earlier version, then compares the two folders.
// Deltas may only add files: an updater that knows nothing of them must see the same release.
TEST_F(DeltaPublishTest, ChangedFilesGetADeltaAndUpdateIniStaysAsItWas) {
  ASSERT_EQ(Run({}, "plain").exitCode, kPublishOk);
  const PublishResult result = Run({"--delta-from", dir_.Path("old")});
  ASSERT_EQ(result.exitCode, kPublishOk) << ::testing::PrintToString(result.problems);
  EXPECT_EQ(result.deltas, 1u);
  auto plain = Contents(dir_.Path("plain"));
  auto withDeltas = Contents(dir_.Path("out"));
  // Only app.dll: readme.txt's delta is not under half its package, added.dll
  // has no earlier copy, the rest did not change.
  const std::vector<delta::DeltaEntry> deltas = Deltas("out");
  // Fatal on a mismatch, because the checks below index the first entry.
  ASSERT_EQ(deltas.size(), 1u);
  const CRC_Ex crc;
  const std::uint32_t oldCrc = crc.FileCrc(dir_.WPath("old/bin/app.dll"));
  // The name is built from the file name and the old CRC, so deltas from different versions of one
  // file can lie side by side.
  EXPECT_EQ(deltas[0].name, delta::DeltaNameOf(L"app.dll", oldCrc));
  EXPECT_EQ(deltas[0].oldCrc, oldCrc);
  EXPECT_EQ(deltas[0].newCrc, crc.FileCrc(dir_.WPath("build/bin/app.dll")));
  EXPECT_EQ(deltas[0].target, L"@appdir@\\bin\\app.dll");
  EXPECT_EQ(deltas[0].size, withDeltas[Narrow(deltas[0].name)].size());
  // A small edit in 70,000 bytes must pay off: the delta has to stay below a tenth of the full
  // package.
  EXPECT_LT(deltas[0].size * 10, withDeltas["app.dll.acm"].size());
  // Ties the list to the manifest: the CRC a delta leads to is the one Update.ini asks for.
  EXPECT_NE(Manifest().find("crc=" + Hex(deltas[0].newCrc)), std::string::npos);
  ASSERT_EQ(delta::ApplyDeltaFile(dir_.WPath("out/" + Narrow(deltas[0].name)), dir_.WPath("old/bin/app.dll"),
                                  dir_.WPath("rebuilt.dll"), true),
            delta::DeltaResult::Ok);
  EXPECT_TRUE(ReadFile(dir_.Path("rebuilt.dll")) == ReadFile(dir_.Path("build/bin/app.dll")));

  // Everything else is byte for byte what a run without deltas writes.
  withDeltas.erase("Update.delta");
  withDeltas.erase(Narrow(deltas[0].name));
  // The delta list and the one delta were taken out above, so whatever remains must match the
  // plain run in both names and bytes.
  EXPECT_TRUE(withDeltas == plain);
}

// Three earlier builds are given, but two hold the same app.dll. Deltas are told apart by the old
// file's CRC, so two entries are expected and not three.
TEST_F(DeltaPublishTest, OneDeltaPerEarlierVersionAlsoWithOnlyChanged) {
  ASSERT_EQ(Run({}, "previous").exitCode, kPublishOk);
  // A second earlier build with the same app.dll, and one with another.
  fs::copy(dir_.Path("old"), dir_.Path("older"), fs::copy_options::recursive);
  // The unaltered twin of "old"; it must add nothing to the list.
  fs::copy(dir_.Path("old"), dir_.Path("same"), fs::copy_options::recursive);
  std::string older = *ReadFile(dir_.Path("old/bin/app.dll"));
  // Cutting 200 bytes gives this version a CRC of its own and so a separate delta.
  older.erase(10'000, 200);
  testsupport::WriteFile(dir_.Path("older/bin/app.dll"), older);
  const PublishResult result = Run({"--only-changed", dir_.Path("previous/Update.ini"), "--delta-from",
                                    dir_.Path("old"), "--delta-from", dir_.Path("same"), "--delta-from",
                                    dir_.Path("older")});
  ASSERT_EQ(result.exitCode, kPublishOk) << ::testing::PrintToString(result.problems);
  // The build has not changed since "previous", so no package is written, yet the deltas are still
  // made.
  EXPECT_EQ(result.packages, 0u);
  const std::vector<delta::DeltaEntry> deltas = Deltas("out");
  ASSERT_EQ(deltas.size(), 2u);
  const CRC_Ex crc;
  // Entries follow the order of the --delta-from options.
  EXPECT_EQ(deltas[0].oldCrc, crc.FileCrc(dir_.WPath("old/bin/app.dll")));
  EXPECT_EQ(deltas[1].oldCrc, crc.FileCrc(dir_.WPath("older/bin/app.dll")));
  // Each delta is applied to the version it was made from, and both must lead to the same current
  // file.
  for (const auto& [from, entry] : {std::pair{"old", deltas[0]}, std::pair{"older", deltas[1]}}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(delta::ApplyDeltaFile(dir_.WPath("out/" + Narrow(entry.name)), dir_.WPath(std::string(from) + "/bin/app.dll"),
                                    dir_.WPath("rebuilt.dll"), true),
              delta::DeltaResult::Ok);
    EXPECT_TRUE(ReadFile(dir_.Path("rebuilt.dll")) == ReadFile(dir_.Path("build/bin/app.dll")));
  }
  // With no package written, the sizes come from the previous manifest, and the new one must equal
  // it byte for byte.
  EXPECT_EQ(*ReadFile(dir_.Path("out/Update.ini")), *ReadFile(dir_.Path("previous/Update.ini")));
}

}  // namespace
