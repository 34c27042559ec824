// lmpublish's signed releases: keygen, --sign, verify and resign.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "archive/zip_handle.h"
#include "platform/text_convert.h"
#include "publish_options.h"
#include "publisher.h"
#include "release/file_digest.h"
#include "release/release_keys.h"
#include "release/release_signature.h"
#include "release_resigning.h"
#include "release_verification.h"
#include "run_program.h"
#include "test_http_server.h"
#include "secret_key_file.h"
#include "test_support.h"
#include "unix_time.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Each test gets a temporary folder with a build tree, a new key in release.key and the releases
// it publishes there. Publish makes a release, List reads its signed list back, Resign signs a
// changed one, and Verify returns the problem lines.
class ReleaseSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = *crypto::GenerateEd25519Key();
    // An empty string means the key file was written. A fatal failure in SetUp keeps the test body
    // from running, so no test starts without its key.
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("release.key"), key_), "");
    Put("bin/app.dll", std::string(70'000, 'a'));
    Put("技能/地图.dat", "地图数据\n");
    Put("empty.dat", "");
    Put("readme.txt", "read me\n");
  }

  // Makes the parent folders first and replaces a file that is already there, so a second call
  // with the same path is how a test changes the build between two releases.
  void Put(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(dir_.Path("build/" + relative)).parent_path());
    WriteFile(dir_.Path("build/" + relative), bytes);
  }

  // Runs the option parser and the publisher inside the test process. A parse error is recorded as
  // a failure but does not end the call, so callers still judge the exit code and the problems.
  PublishResult Publish(std::vector<std::string> extra, const std::string& out = "out") {
    std::vector<std::string> args = {dir_.Path("build"), dir_.Path(out), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ParsedOptions parsed = ParsePublishOptions(args);
    EXPECT_EQ(parsed.error, "");
    // The leading :: is needed: inside the class the plain name finds this method and hides the
    // publisher's function.
    return ::Publish(parsed.options);
  }

  // Reading with the fixture's public key also shows that release.key signed the release. After a
  // failed read the caller gets an empty list, so the test fails by the expectation and not by
  // opening an empty optional.
  ReleaseList List(const std::string& out = "out") {
    const ReadReleaseResult read = ReadSignedRelease(*ReadFile(dir_.Path(out + "/Update.sig")), key_.publicKey);
    EXPECT_TRUE(read.list) << read.problem;
    return read.list.value_or(ReleaseList());
  }

  // Signs `list` again after a test has changed it or the release.
  void Resign(ReleaseList list, const std::string& out = "out") {
    // Size and hash are taken afresh from disk; a file that cannot be digested keeps its old
    // values. `contents` is left alone, so a test can sign a package whose content no longer fits
    // the content list.
    for (SignedFile& file : list.files) {
      if (auto digest = DigestOfFile(platform::Utf8ToWide(dir_.Path(out + "/" + file.name)))) {
        file.size = digest->size;
        file.sha256 = digest->sha256;
      }
    }
    WriteFile(dir_.Path(out + "/Update.sig"), *SignedReleaseText(list, key_));
  }

  // An empty result means that the folder passes as a release of key_ at the present time.
  std::vector<std::string> Verify(const std::string& out = "out") {
    return VerifyReleaseFolder(dir_.WPath(out), key_.publicKey, UnixTimeNow());
  }

  testsupport::TempDir dir_;
  // The pair whose secret is in release.key; tests that need a foreign key generate another.
  crypto::Ed25519SecretKey key_;
};

TEST_F(ReleaseSigningTest, SignedReleaseListsUpdateIniAndEveryPackage) {
  const std::int64_t before = UnixTimeNow();
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "42", "--expires", "2"}).exitCode, kPublishOk);
  const ReleaseList list = List();
  EXPECT_EQ(list.serial, 42u);
  // The publisher reads the clock somewhere between the test's two readings, so the expiry is
  // bounded from both sides instead of compared with one value.
  EXPECT_GE(list.expires, before + 2 * 86400);
  EXPECT_LE(list.expires, UnixTimeNow() + 2 * 86400);
  std::vector<std::string> names;
  for (const SignedFile& file : list.files) {
    names.push_back(file.name);
    // Size and hash are computed again from the written file, so the list is held against the disk
    // and not against itself.
    const auto digest = DigestOfFile(platform::Utf8ToWide(dir_.Path("out/" + file.name)));
    ASSERT_TRUE(digest) << file.name;
    EXPECT_EQ(digest->size, file.size) << file.name;
    EXPECT_EQ(digest->sha256, file.sha256) << file.name;
  }
  // The order is part of the check: Update.ini comes first, then the packages. They carry the last
  // name of the path alone, so the subfolders of the build do not show.
  EXPECT_EQ(names, (std::vector<std::string>{"Update.ini", "app.dll.acm", "empty.dat.acm", "readme.txt.acm",
                                              "地图.dat.acm"}));
  // Each file's own bytes, as the client checks what it installs.
  std::vector<std::string> contents;
  for (const SignedFile& file : list.contents) contents.push_back(file.name);
  EXPECT_EQ(contents, (std::vector<std::string>{"app.dll", "empty.dat", "readme.txt", "地图.dat"}));
  const SignedFile* map = list.FindContent("地图.dat");
  ASSERT_NE(map, nullptr);
  // The size counts bytes, not characters: in UTF-8 the four characters take three bytes each,
  // which with the newline makes 13.
  EXPECT_EQ(map->size, std::string("地图数据\n").size());
  EXPECT_EQ(map->sha256, crypto::Sha256Of("地图数据\n"));
  EXPECT_EQ(Verify(), std::vector<std::string>());
}

TEST_F(ReleaseSigningTest, SerialDefaultsToTheTimeAndExpiryToThirtyDays) {
  const std::int64_t before = UnixTimeNow();
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).exitCode, kPublishOk);
  const std::int64_t after = UnixTimeNow();
  const ReleaseList list = List();
  EXPECT_GE(list.serial, static_cast<std::uint64_t>(before));
  EXPECT_LE(list.serial, static_cast<std::uint64_t>(after));
  // Thirty days from the signing, which comes after the packing: a second may have passed since the serial.
  EXPECT_GE(list.expires, static_cast<std::int64_t>(list.serial) + 30 * 86400);
  EXPECT_LE(list.expires, after + 30 * 86400);
}

TEST_F(ReleaseSigningTest, OnlyChangedStillListsEveryPackage) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "1"}, "old").exitCode, kPublishOk);
  // Of the four files only this one changes, so the next release writes one package and must take
  // the hashes of the other three from old/Update.sig.
  Put("readme.txt", "read me again\n");
  const std::string oldIni = dir_.Path("old/Update.ini");
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--only-changed", oldIni}, "delta").exitCode, kPublishOk);
  // A full release of the same build gives the values that the shorter one has to reproduce.
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}, "full").exitCode, kPublishOk);
  const ReleaseList delta = List("delta"), full = List("full");
  // Equal counts are asserted, not just expected, because the loop indexes both lists with the
  // same i.
  ASSERT_EQ(delta.files.size(), full.files.size());
  for (std::size_t i = 0; i < full.files.size(); ++i) {
    EXPECT_EQ(delta.files[i].name, full.files[i].name);
    // This also needs packing to be repeatable: an unchanged file has to give the same package
    // bytes in each run.
    EXPECT_EQ(delta.files[i].sha256, full.files[i].sha256) << full.files[i].name;
  }

  EXPECT_EQ(delta.contents.size(), full.contents.size());
  for (std::size_t i = 0; i < full.contents.size(); ++i)
    EXPECT_EQ(delta.contents[i].sha256, full.contents[i].sha256) << full.contents[i].name;

  // Without the previous list the unchanged packages' hashes are unknown.
  fs::remove(dir_.Path("old/Update.sig"));
  const PublishResult refused = Publish({"--sign", dir_.Path("release.key"), "--only-changed", oldIni}, "again");
  EXPECT_EQ(refused.exitCode, kPublishRefused);
  // The refusal has to come before the output folder is made, so that nothing looks like a
  // release.
  EXPECT_FALSE(fs::exists(dir_.Path("again")));
}

// Clients refuse a serial at or below the one they accepted for another
// list, so the next release must be above the previous one; the previous
// release is named by its folder or its Update.ini.
TEST_F(ReleaseSigningTest, OnlyChangedNeedsASerialAboveThePreviousRelease) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "50"}, "old").exitCode, kPublishOk);
  struct Row {
    const char* serial;
    std::string previous;
    bool accepted;
  };
  // Equal is too low as well: after 50, both 49 and 50 are refused and 51 is the first to pass.
  // The trailing slash must lead to the same release as the plain folder.
  const Row rows[] = {
      {"49", dir_.Path("old/Update.ini"), false},
      {"50", dir_.Path("old/Update.ini"), false},
      {"50", dir_.Path("old"), false},
      {"51", dir_.Path("old/Update.ini"), true},
      {"51", dir_.Path("old"), true},
      {"51", dir_.Path("old/"), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.serial) + " after " + row.previous);
    // Each row starts without the folder, since its existence afterwards tells whether the release
    // was accepted.
    fs::remove_all(dir_.Path("new"));
    const PublishResult result =
        Publish({"--sign", dir_.Path("release.key"), "--only-changed", row.previous, "--serial", row.serial}, "new");
    EXPECT_EQ(result.exitCode, row.accepted ? kPublishOk : kPublishRefused);
    EXPECT_EQ(fs::exists(dir_.Path("new")), row.accepted);
    if (!row.accepted) {
      EXPECT_EQ(result.problems,
                std::vector<std::string>{"--serial " + std::string(row.serial) +
                                         ": not above the previous release's serial 50"});
    }
  }
}

// A file whose CRC-32 stayed but whose bytes changed is packed again: the
// previous package holds other content than the new list would name.
TEST_F(ReleaseSigningTest, OnlyChangedPacksAFileWithTheSameCrcButOtherBytes) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "1"}, "old").exitCode, kPublishOk);
  std::string forged = "read me\n";
  // The eight added bytes make room for the change below: it touches bytes 2 to 6, which are all
  // x, and leaves the text behind them as it was.
  forged.insert(0, std::string(8, 'x'));
  Put("readme.txt", forged);
  // This release is the one compared with later, so it must be published before the bytes change.
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "1"}, "same").exitCode, kPublishOk);
  // The same length and CRC-32, other bytes: the generator's pattern XORed in.
  const unsigned char pattern[] = {0x41, 0x06, 0x71, 0xDB, 0x01};
  // The CRCs of two inputs of equal length differ by an amount that depends only on their XOR, so
  // the pattern works whatever bytes lie under it.
  for (std::size_t i = 0; i < sizeof pattern; ++i) forged[2 + i] = static_cast<char>(forged[2 + i] ^ pattern[i]);
  Put("readme.txt", forged);
  const PublishResult result =
      Publish({"--sign", dir_.Path("release.key"), "--only-changed", dir_.Path("same"), "--serial", "2"}, "next");
  ASSERT_EQ(result.exitCode, kPublishOk);
  // One package means that readme.txt was packed again while the three untouched files were not.
  EXPECT_EQ(result.packages, 1u);
  EXPECT_TRUE(fs::exists(dir_.Path("next/readme.txt.acm")));
  // The content list must name the new bytes, or a client would compare the installed file with
  // the old hash.
  EXPECT_EQ(List("next").FindContent("readme.txt")->sha256, crypto::Sha256Of(forged));
}

TEST_F(ReleaseSigningTest, AKeyFileOthersMayUseIsRefused) {
  // Each mode adds a single permission to 0600: group read, others read, group write, others
  // write. Every bit is thus shown to be enough for a refusal.
  for (const mode_t mode : {0640, 0604, 0620, 0602}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(dir_.Path("release.key").c_str(), mode), 0);
    const PublishResult refused = Publish({"--sign", dir_.Path("release.key")});
    EXPECT_EQ(refused.exitCode, kPublishRefused);
    EXPECT_EQ(refused.problems, std::vector<std::string>{dir_.Path("release.key") +
                                                         ": the secret key file is open to its group or others; "
                                                         "make it its owner's only (chmod 600)"});
    EXPECT_FALSE(fs::exists(dir_.Path("out")));
  }
  // The owner's read permission alone is enough, since publishing does not write the key file.
  ASSERT_EQ(chmod(dir_.Path("release.key").c_str(), 0400), 0);
  EXPECT_EQ(Publish({"--sign", dir_.Path("release.key")}).exitCode, kPublishOk);
}

TEST_F(ReleaseSigningTest, VerifyNamesEachProblem) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).exitCode, kPublishOk);
  const ReleaseList list = List();
  // The rows damage out/, so an untouched copy is kept to restore it from. Without the recursive
  // option fs::copy takes the files directly in the folder, which is enough for a flat release.
  fs::copy(dir_.Path("out"), dir_.Path("pristine"));
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> problems;
  };
  // Replaces the first `from` after `after` in Update.ini.
  const auto replaceInIni = [&](const std::string& after, const std::string& from, const std::string& to) {
    // The search for `from` starts at `after`, so the change lands in the task meant and not in an
    // earlier one. Both texts must be present: with npos as the position, replace throws.
    std::string ini = *ReadFile(dir_.Path("out/Update.ini"));
    ini.replace(ini.find(from, ini.find(after)), from.size(), to);
    WriteFile(dir_.Path("out/Update.ini"), ini);
  };
  // Unsigned changes are caught by the sizes and hashes in Update.sig. The rows that call Resign
  // make those fit again, so only the checks behind them, of the package against Update.ini and
  // the content list, can still find the problem.
  const Row rows[] = {
      {"a changed byte in Update.ini", [&] { replaceInIni("readme", "length=8", "length=9"); },
       {"Update.ini: its size or SHA-256 is not the one Update.sig gives"}},
      {"a package replaced", [&] { fs::copy_file(dir_.Path("out/empty.dat.acm"), dir_.Path("out/readme.txt.acm"),
                                                  fs::copy_options::overwrite_existing); },
       {"readme.txt.acm: its size or SHA-256 is not the one Update.sig gives"}},
      {"a package missing", [&] { fs::remove(dir_.Path("out/app.dll.acm")); }, {"app.dll.acm: is missing"}},
      {"a crc that is not the entry's, signed", [&] {
         // Puts a false value in front and moves the real one to a key named x: crc=1234 becomes
         // crc=1 and, on the next line, x=1234.
         replaceInIni("readme", "crc=", "crc=1\r\nx=");
         Resign(list);
       },
       {"readme.txt.acm: its entry's CRC-32 is not the one Update.ini gives"}},
      {"two entries, signed", [&] {
         std::wstring target = dir_.WPath("out/readme.txt.acm");
         // The package is built anew with two entries. After signing, its size and hash fit, which
         // leaves the number of entries as the one thing reported.
         zip::Handle archive = zip::Create(target.data(), 0, ZipSourceKind::FileName);
         for (const char* name : {"build/readme.txt", "build/empty.dat"})
           zip::AddEntry(archive, platform::Utf8ToWide(fs::path(name).filename().string()),
                         dir_.WPath(name).c_str(), 0, ZipSourceKind::FileName);
         zip::Close(archive);
         Resign(list);
       },
       {"readme.txt.acm: holds 2 entries, not one"}},
      {"another content with the same CRC-32, signed", [&] {
         std::string forged = "read me\n";
         const unsigned char pattern[] = {0x41, 0x06, 0x71, 0xDB, 0x01};
         for (std::size_t i = 0; i < sizeof pattern; ++i) forged[2 + i] = static_cast<char>(forged[2 + i] ^ pattern[i]);
         fs::create_directories(dir_.Path("forged"));
         WriteFile(dir_.Path("forged/readme.txt"), forged);
         std::wstring target = dir_.WPath("out/readme.txt.acm");
         fs::remove(dir_.Path("out/readme.txt.acm"));
         zip::Handle archive = zip::Create(target.data(), 0, ZipSourceKind::FileName);
         zip::AddEntry(archive, L"readme.txt", dir_.WPath("forged/readme.txt").c_str(), 0, ZipSourceKind::FileName);
         zip::Close(archive);
         // Resign refreshes the package's hash but not the content list. The length and the CRC-32
         // are unchanged too, so the content's SHA-256 is what gives the change away.
         Resign(list);
       },
       {"readme.txt.acm: its content's size or SHA-256 is not the one Update.sig gives"}},
      {"expired", [&] {
         ReleaseList old = list;
         // 365 days after the start of Unix time is 1971-01-01, as 1970 was no leap year, so the
         // message holds a fixed date.
         old.expires = 86400 * 365;
         Resign(old);
       },
       {"Update.sig: the release expired at 1971-01-01 00:00 UTC"}},
      {"signed by another key", [&] {
         const auto other = crypto::GenerateEd25519Key();
         // The list itself stays correct and is signed with a new key, so nothing but the
         // signature can be at fault.
         WriteFile(dir_.Path("out/Update.sig"), *SignedReleaseText(list, *other));
       },
       {"Update.sig: the signature does not match the release key"}},
      {"Update.sig missing", [&] { fs::remove(dir_.Path("out/Update.sig")); }, {"Update.sig: missing or unreadable"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The whole folder is restored, so the damage of one row cannot add a problem line to the
    // next.
    fs::remove_all(dir_.Path("out"));
    fs::copy(dir_.Path("pristine"), dir_.Path("out"));
    row.change();
    // The complete list is compared, so a second line that merely follows from the same damage
    // would fail the row.
    EXPECT_EQ(Verify(), row.problems);
  }
}

// Every file of `folder` but Update.sig, with its bytes.
std::map<std::string, std::string> ReleaseFiles(const std::string& folder) {
  // Keyed by name, so that two readings compare equal whatever order the directory iterator gives.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != "Update.sig")
      files[entry.path().filename().string()] = *ReadFile(entry.path().string());
  return files;
}

// Fills the options directly, without the command line parser. A serial left out stays empty,
// which makes ResignRelease choose one; a test that wants other than the default days sets them
// itself.
PublishOptions ResignOptions(const std::string& folder, const std::string& keyFile,
                             std::optional<std::uint64_t> serial = std::nullopt) {
  PublishOptions options;
  options.outFolder = platform::Utf8ToWide(folder);
  options.secretKeyFile = platform::Utf8ToWide(keyFile);
  options.serial = serial;
  return options;
}

// The same list, under a higher serial and a new expiry, whether the old one
// has expired or not; nothing else in the folder changes.
TEST_F(ReleaseSigningTest, ResignRenewsTheListUnderAHigherSerial) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "42", "--expires", "1"}).exitCode, kPublishOk);
  const ReleaseList first = List();
  const auto files = ReleaseFiles(dir_.Path("out"));
  const std::int64_t now = UnixTimeNow();
  // A serial 1000 seconds ahead of the clock: here the time is too low to be the new serial, and
  // the old serial + 1 has to be used.
  const std::uint64_t future = static_cast<std::uint64_t>(now) + 1000;
  struct Row {
    const char* what;
    std::int64_t oldExpires;
    std::uint64_t oldSerial;
    // When empty, the larger of `now` and the old serial + 1 is wanted: 42 leads to `now`, and
    // `now` + 1000 leads to `now` + 1001.
    std::optional<std::uint64_t> serial;
    // When empty, 30 days are wanted. The days count from `now` and not from the old expiry, so an
    // expired release gets its full time again.
    std::optional<std::uint32_t> days;
    std::uint64_t wantSerial;
    std::int64_t wantExpires;
  } rows[] = {
      {"due tomorrow, defaults", now + 86400, 42, std::nullopt, std::nullopt, static_cast<std::uint64_t>(now),
       now + 30 * 86400},
      {"expired, a serial and days given", now - 86400, 42, 43, 7, 43, now + 7 * 86400},
      {"a serial ahead of the clock", now + 86400, future, std::nullopt, 2, future + 1, now + 2 * 86400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ReleaseList old = first;
    old.expires = row.oldExpires;
    old.serial = row.oldSerial;
    // Each row signs an old list of its own made from the first one, so the serial and expiry left
    // by the row before do not matter.
    WriteFile(dir_.Path("out/Update.sig"), *SignedReleaseText(old, key_));
    PublishOptions options = ResignOptions(dir_.Path("out"), dir_.Path("release.key"), row.serial);
    options.expiresDays = row.days;
    // The same `now` is used for the call and for the wanted values, so serial and expiry can be
    // compared exactly.
    EXPECT_EQ(ResignRelease(options, now), std::vector<std::string>());
    const ReleaseList renewed = List();
    EXPECT_EQ(renewed.serial, row.wantSerial);
    EXPECT_EQ(renewed.expires, row.wantExpires);
    ASSERT_EQ(renewed.files.size(), first.files.size());
    for (std::size_t i = 0; i < first.files.size(); ++i) {
      EXPECT_EQ(renewed.files[i].name, first.files[i].name);
      EXPECT_EQ(renewed.files[i].size, first.files[i].size);
      EXPECT_EQ(renewed.files[i].sha256, first.files[i].sha256);
    }
    // Update.sig is left out of this comparison because it is the one file a renewal replaces.
    EXPECT_EQ(ReleaseFiles(dir_.Path("out")), files);
    EXPECT_EQ(VerifyReleaseFolder(dir_.WPath("out"), key_.publicKey, now), std::vector<std::string>());
  }
}

// A folder that is not its signed release, a serial not above the old one, or
// another key: one line each, and Update.sig stays as it was.
TEST_F(ReleaseSigningTest, ResignRefusesWhatItCannotVouchFor) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "42"}).exitCode, kPublishOk);
  fs::copy(dir_.Path("out"), dir_.Path("pristine"));
  // A well-formed key that did not sign this release, so the refusal comes from the signature and
  // not from reading the key file.
  ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("other.key"), *crypto::GenerateEd25519Key()), "");
  struct Row {
    const char* what;
    std::function<void()> change;
    std::string keyFile;
    std::optional<std::uint64_t> serial;
    // One line for each row: ResignRelease returns at the first step that fails, so a changed
    // folder is reported before any serial is compared.
    std::string problem;
  } rows[] = {
      {"a package changed", [&] { WriteFile(dir_.Path("out/readme.txt.acm"), "not the package"); }, "release.key",
       std::nullopt, "readme.txt.acm: its size or SHA-256 is not the one Update.sig gives"},
      {"Update.ini changed", [&] { WriteFile(dir_.Path("out/Update.ini"), "task\r\n"); }, "release.key",
       std::nullopt, "Update.ini: its size or SHA-256 is not the one Update.sig gives"},
      {"the same serial", [] {}, "release.key", 42, "--serial 42: not above the release's serial 42"},
      {"a lower serial", [] {}, "release.key", 7, "--serial 7: not above the release's serial 42"},
      {"another key", [] {}, "other.key", std::nullopt,
       "Update.sig: the signature does not match the release key (resign renews a release signed with this key)"},
      {"no Update.sig", [&] { fs::remove(dir_.Path("out/Update.sig")); }, "release.key", std::nullopt,
       "Update.sig: missing or unreadable (resign renews a release signed with this key)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir_.Path("out"));
    fs::copy(dir_.Path("pristine"), dir_.Path("out"));
    row.change();
    // Read after the row's change, because one row removes Update.sig; there the comparison below
    // asks that a refused call does not create one.
    const std::optional<std::string> before = ReadFile(dir_.Path("out/Update.sig"));
    const PublishOptions options = ResignOptions(dir_.Path("out"), dir_.Path(row.keyFile), row.serial);
    const auto problems = ResignRelease(options, UnixTimeNow());
    EXPECT_EQ(problems, std::vector<std::string>{row.problem});
    EXPECT_EQ(ReadFile(dir_.Path("out/Update.sig")), before);
    // A refusal must not leave a partly written file beside the old one either.
    EXPECT_EQ(fs::exists(dir_.Path("out/Update.sig.part")), false);
  }
}

// verify warns a week ahead, and the warning does not change the outcome.
TEST_F(ReleaseSigningTest, VerifyWarnsOfAnExpiryWithinAWeek) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).exitCode, kPublishOk);
  const ReleaseList list = List();
  const std::int64_t now = UnixTimeNow();
  struct Row {
    // Seconds from `now`, negative once expired. The limit itself counts as near: 7 days, or
    // 604,800 seconds, give the warning, and 8 days do not.
    std::int64_t expiresIn;
    bool warned;
    // Warning and problem exclude each other here: a coming expiry is only warned of, while a past
    // one is a problem line without the warning.
    std::size_t problems;
  } rows[] = {{8 * 86400, false, 0}, {7 * 86400, true, 0}, {3600, true, 0}, {-60, false, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expiresIn);
    ReleaseList changed = list;
    changed.expires = now + row.expiresIn;
    WriteFile(dir_.Path("out/Update.sig"), *SignedReleaseText(changed, key_));
    std::string warning;
    EXPECT_EQ(VerifyReleaseFolder(dir_.WPath("out"), key_.publicKey, now, &warning).size(), row.problems);
    EXPECT_EQ(warning.find("within 7 days (lmpublish resign renews it)") != std::string::npos, row.warned) << warning;
  }
}

TEST_F(ReleaseSigningTest, ProgramKeygenSignAndVerify) {
  // LMU_BINARY_DIR must be set in the test's environment, as the result of getenv goes straight
  // into a string.
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  const std::string keyFile = dir_.Path("new.key");
  const auto made = testsupport::RunProgram({program, "keygen", keyFile});
  ASSERT_EQ(made.exitCode, 0) << made.error;
  struct stat st;
  ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
  // The mask drops the file type bits, so the permissions alone are compared: reading and writing
  // for the owner and nothing for anyone else, as --sign demands.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(made.error, "");
  // keygen prints the key and a newline; the newline is cut off so that the text can be passed as
  // an argument.
  const std::string publicKey = made.output.substr(0, made.output.size() - 1);
  EXPECT_EQ(made.output.back(), '\n');
  EXPECT_TRUE(ParsePublicKey(publicKey));
  // The secret never reaches the output.
  EXPECT_EQ(made.output.find(ReadFile(keyFile)->substr(30, 20)), std::string::npos);

  const std::string keyText = *ReadFile(keyFile);
  // A second keygen on the same path must fail, print no key and leave the file as it was.
  // Overwriting it would lose the secret of releases already signed.
  const auto again = testsupport::RunProgram({program, "keygen", keyFile});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.output, "");
  EXPECT_EQ(*ReadFile(keyFile), keyText);

  ASSERT_EQ(testsupport::RunProgram({program, dir_.Path("build"), dir_.Path("out"), "--quiet", "--sign", keyFile})
                .exitCode,
            0);
  const auto good = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", publicKey});
  EXPECT_EQ(good.exitCode, 0) << good.error;
  // --key takes the key's text or, as here, a file that holds it. The file keeps the newline of
  // keygen's output, so that output can be saved and used as it is.
  WriteFile(dir_.Path("public.txt"), made.output);
  fs::remove(dir_.Path("out/readme.txt.acm"));
  const auto bad = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", dir_.Path("public.txt")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.error, "lmpublish: readme.txt.acm: is missing\n");
}

// resign and verify's warning as a scheduled job sees them: exit status and
// standard error.
TEST_F(ReleaseSigningTest, ProgramResignsAndWarnsBeforeTheExpiry) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  const std::string publicKey = PublicKeyText(key_.publicKey);
  // Two days lie inside the week in which verify warns, so the warning is due at once.
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "42", "--expires", "2"}).exitCode, kPublishOk);
  const auto due = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", publicKey});
  EXPECT_EQ(due.exitCode, 0);
  // One newline means that the warning is the only line, and the status of 0 above keeps a job
  // from failing on it.
  EXPECT_EQ(std::count(due.error.begin(), due.error.end(), '\n'), 1) << due.error;
  // With 0 as its position rfind can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(due.error.rfind("lmpublish: warning: Update.sig: the release expires at ", 0), 0u) << due.error;

  const std::string keyFile = dir_.Path("release.key");
  const auto renewed = testsupport::RunProgram({program, "resign", dir_.Path("out"), "--sign", keyFile});
  EXPECT_EQ(renewed.exitCode, 0) << renewed.error;
  EXPECT_EQ(renewed.error, "");
  // No --serial was given, so the new serial is the present time, far above 42.
  EXPECT_GT(List().serial, 42u);
  const auto fresh = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", publicKey});
  EXPECT_EQ(fresh.exitCode, 0);
  EXPECT_EQ(fresh.error, "");

  // Without --sign the command line itself is incomplete, which gives status 2; status 1 below is
  // for a complete command whose work is refused.
  const auto usage = testsupport::RunProgram({program, "resign", dir_.Path("out")});
  EXPECT_EQ(usage.exitCode, 2);
  const auto refused =
      testsupport::RunProgram({program, "resign", dir_.Path("out"), "--sign", keyFile, "--serial", "1"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.error.find("not above the release's serial"), std::string::npos) << refused.error;
}

// verify with an address downloads the release through lmpublish-fetch, then
// checks it like a folder; what could not be fetched is said with its cause.
TEST_F(ReleaseSigningTest, ProgramVerifiesAServedRelease) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).problems, std::vector<std::string>());
  const std::string publicKey = PublicKeyText(key_.publicKey);
  std::string refusedRoot;
  {
    // The server lives only within this block, so its address is well formed but nothing answers
    // there afterwards.
    testsupport::TestHttpServer gone;
    refusedRoot = gone.Url("/files");
  }
  // Serves out/ itself, so a file that a row removes there is missing from the next download.
  testsupport::TestHttpServer server(testsupport::TestHttpServer::Options{dir_.Path("out")});
  fs::create_directories(dir_.Path("tmp"));
  // Sends the program's temporary files to an empty folder of the test's own, where the last check
  // can see anything left behind.
  testsupport::ScopedEnv tmp("TMPDIR", dir_.Path("tmp"));
  struct Row {
    const char* what;
    // Written with and without a slash at the end; both have to lead to the same files.
    std::string address;
    // out/ is not restored between the rows, so the row that needs the whole release has to come
    // first.
    std::function<void()> change;
    int exitCode;
    std::vector<std::string> errorParts;  // in this order
  } rows[] = {
      {"whole", server.Url("/files/"), [] {}, 0, {}},
      {"a package missing", server.Url("/files"), [&] { fs::remove(dir_.Path("out/readme.txt.acm")); }, 1,
       {"lmpublish: readme.txt.acm: not downloaded: the server answered 404\n",
        "lmpublish: readme.txt.acm: is missing\n"}},
      {"no server", refusedRoot, [] {}, 1,
       {"lmpublish: Update.sig: not downloaded: ", "Couldn't connect to server\n",
        "lmpublish: Update.ini: not downloaded: ", "Update.sig: missing or unreadable"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.change();
    const auto result = testsupport::RunProgram({program, "verify", row.address, "--key", publicKey});
    EXPECT_EQ(result.exitCode, row.exitCode) << result.error;
    // The loop below passes when there are no parts, so silence has to be checked on its own.
    if (row.errorParts.empty()) {
      EXPECT_EQ(result.error, "");
    }
    std::size_t at = 0;
    // Each search starts where the part before was found, which enforces the order. Text between
    // the parts is not compared, so the wording around the cause may vary.
    for (const std::string& part : row.errorParts) {
      at = result.error.find(part, at);
      ASSERT_NE(at, std::string::npos) << part << " in " << result.error;
    }
    // The download's temporary folder is gone again.
    EXPECT_TRUE(fs::is_empty(dir_.Path("tmp")));
  }
}

TEST_F(ReleaseSigningTest, DeltasAreSignedAndVerified) {
  // Bytes that do not pack away to nothing, so that a delta pays.
  std::string app(70'000, '\0');
  // Computed and not random, so every run packs the same bytes and gets the same delta.
  for (std::size_t i = 0; i < app.size(); ++i) app[i] = static_cast<char>((i * i * 2654435761u) >> 13);
  Put("bin/app.dll", app);
  // The copy must be made before the change, since --delta-from compares the build with it, and it
  // has to be recursive because files lie in subfolders.
  fs::copy(dir_.Path("build"), dir_.Path("old"), fs::copy_options::recursive);
  // Four bytes are replaced by four others, so the length stays 70,000 and nearly all of the old
  // file can be used again.
  app.replace(1000, 4, "next");
  Put("bin/app.dll", app);
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--delta-from", dir_.Path("old")}).exitCode, kPublishOk);
  const ReleaseList list = List();
  std::vector<std::string> names;
  for (const SignedFile& file : list.files) names.push_back(file.name);
  // Update.ini, four packages, Update.delta and a single delta make seven; the three unchanged
  // files get none.
  ASSERT_EQ(names.size(), 7u);
  // Only the beginning of the delta's name is fixed by this test, so the full name is taken from
  // the list for the rows below.
  const std::string deltaName = names.back();
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"Update.delta", deltaName}));
  EXPECT_EQ(deltaName.substr(0, 8), "app.dll.");
  EXPECT_EQ(Verify(), std::vector<std::string>());

  fs::copy(dir_.Path("out"), dir_.Path("pristine"));
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> problems;
  };
  // Changes Update.delta without signing it, so its hash no longer fits until the row calls
  // Resign.
  const auto replaceInList = [&](const std::string& from, const std::string& to) {
    std::string text = *ReadFile(dir_.Path("out/Update.delta"));
    text.replace(text.find(from), from.size(), to);
    WriteFile(dir_.Path("out/Update.delta"), text);
  };
  // The first three rows are found by comparing the folder with Update.sig. The last three sign
  // their change, so verify has to read the list of deltas and the delta itself to find it.
  const Row rows[] = {
      {"a delta changed", [&] { fs::resize_file(dir_.Path("out/" + deltaName), 100); },
       {deltaName + ": its size or SHA-256 is not the one Update.sig gives"}},
      {"a delta missing", [&] { fs::remove(dir_.Path("out/" + deltaName)); }, {deltaName + ": is missing"}},
      {"Update.delta changed", [&] { replaceInList("app.dll", "app.dlx"); },
       {"Update.delta: its size or SHA-256 is not the one Update.sig gives"}},
      {"Update.delta not a list, signed", [&] {
         WriteFile(dir_.Path("out/Update.delta"), "deltas\n");
         Resign(list);
       },
       {"Update.delta: is not a list of deltas"}},
      {"a delta for another target, signed", [&] {
         replaceInList("bin\\app.dll", "bin\\other.dll");
         Resign(list);
       },
       {deltaName + ": its target is not a task of Update.ini"}},
      {"a delta for another file, signed", [&] {
         // Any file that is not a delta would do, and Update.ini is at hand; Resign then makes its
         // size and hash fit the delta's entry.
         fs::copy_file(dir_.Path("out/Update.ini"), dir_.Path("out/" + deltaName), fs::copy_options::overwrite_existing);
         Resign(list);
       },
       {deltaName + ": is not a delta"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir_.Path("out"));
    fs::copy(dir_.Path("pristine"), dir_.Path("out"));
    row.change();
    EXPECT_EQ(Verify(), row.problems);
  }
}

// A staged release through its rollout as the vendor runs it: each change of
// the share is a new Update.sig alone, under a higher serial, for the same
// Update.ini; verify reports the share, and warns of a halt without failing.
TEST_F(ReleaseSigningTest, ProgramStagesWidensAndHaltsARollout) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  const std::string keyFile = dir_.Path("release.key");
  const std::string publicKey = PublicKeyText(key_.publicKey);
  const auto published = testsupport::RunProgram(
      {program, dir_.Path("build"), dir_.Path("out"), "--quiet", "--sign", keyFile, "--serial", "42", "--rollout", "30"});
  ASSERT_EQ(published.exitCode, 0) << published.error;
  const ReleaseList first = List();
  EXPECT_EQ(first.rollout, 30u);
  const auto files = ReleaseFiles(dir_.Path("out"));
  struct Row {
    std::vector<std::string> command;  // after "lmpublish"
    unsigned share;
    bool halted;
  } rows[] = {
      {{"rollout", dir_.Path("out"), "60", "--sign", keyFile}, 60, false},
      {{"resign", dir_.Path("out"), "--sign", keyFile}, 60, false},  // keeps the share
      {{"rollout", dir_.Path("out"), "0", "--sign", keyFile}, 0, true},
      {{"rollout", dir_.Path("out"), "100", "--sign", keyFile}, 100, false},
  };
  std::uint64_t serial = first.serial;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command[0] + " " + std::to_string(row.share));
    std::vector<std::string> command = {program};
    command.insert(command.end(), row.command.begin(), row.command.end());
    const auto changed = testsupport::RunProgram(command);
    ASSERT_EQ(changed.exitCode, 0) << changed.error;
    EXPECT_EQ(changed.error, "");
    const ReleaseList list = List();
    EXPECT_EQ(list.rollout, row.share);
    EXPECT_GT(list.serial, serial);
    serial = list.serial;
    EXPECT_EQ(list.Find(kManifestName)->sha256, first.Find(kManifestName)->sha256);
    EXPECT_EQ(list.files.size(), first.files.size());
    EXPECT_EQ(ReleaseFiles(dir_.Path("out")), files);
    const auto verified = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", publicKey});
    EXPECT_EQ(verified.exitCode, 0) << verified.error;
    EXPECT_EQ(verified.output, "rollout " + std::to_string(row.share) + "%\n");
    EXPECT_EQ(verified.error.find("lmpublish: warning: Update.sig: the rollout is halted") != std::string::npos,
              row.halted)
        << verified.error;
  }
  EXPECT_EQ(ReadFile(dir_.Path("out/Update.sig"))->find("\nrollout "), std::string::npos);

  const std::optional<std::string> before = ReadFile(dir_.Path("out/Update.sig"));
  ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("other.key"), *crypto::GenerateEd25519Key()), "");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string errorPart;
  } refusals[] = {
      {{"rollout", dir_.Path("out"), "101", "--sign", keyFile}, 2, "101: not a percentage from 0 to 100"},
      {{"rollout", dir_.Path("out"), "50"}, 2, "expected rollout RELEASE PERCENT --sign SECRET_KEY_FILE"},
      {{"rollout", dir_.Path("out"), "50", "--sign", dir_.Path("other.key")}, 1,
       "the signature does not match the release key"},
      {{"rollout", dir_.Path("out"), "50", "--sign", keyFile, "--serial", "42"}, 1, "not above the release's serial"},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), refusal.args.begin(), refusal.args.end());
    const auto result = testsupport::RunProgram(command);
    EXPECT_EQ(result.exitCode, refusal.exitCode) << result.error;
    EXPECT_NE(result.error.find(refusal.errorPart), std::string::npos) << result.error;
    EXPECT_EQ(ReadFile(dir_.Path("out/Update.sig")), before);
  }
}

}  // namespace
