// lmpublish's signed releases: keygen, --sign and verify.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "archive/zip_handle.h"
#include "platform/text_convert.h"
#include "publish_options.h"
#include "publisher.h"
#include "release/file_digest.h"
#include "release/release_keys.h"
#include "release/release_signature.h"
#include "release_verification.h"
#include "run_program.h"
#include "test_http_server.h"
#include "secret_key_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class ReleaseSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = *crypto::GenerateEd25519Key();
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("release.key"), key_), "");
    Put("bin/app.dll", std::string(70'000, 'a'));
    Put("技能/地图.dat", "地图数据\n");
    Put("empty.dat", "");
    Put("readme.txt", "read me\n");
  }

  void Put(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(dir_.Path("build/" + relative)).parent_path());
    WriteFile(dir_.Path("build/" + relative), bytes);
  }

  PublishResult Publish(std::vector<std::string> extra, const std::string& out = "out") {
    std::vector<std::string> args = {dir_.Path("build"), dir_.Path(out), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ParsedOptions parsed = ParsePublishOptions(args);
    EXPECT_EQ(parsed.error, "");
    return ::Publish(parsed.options);
  }

  ReleaseList List(const std::string& out = "out") {
    const ReadReleaseResult read = ReadSignedRelease(*ReadFile(dir_.Path(out + "/Update.sig")), key_.publicKey);
    EXPECT_TRUE(read.list) << read.problem;
    return read.list.value_or(ReleaseList());
  }

  // Signs `list` again after a test has changed it or the release.
  void Resign(ReleaseList list, const std::string& out = "out") {
    for (SignedFile& file : list.files) {
      if (auto digest = DigestOfFile(platform::Utf8ToWide(dir_.Path(out + "/" + file.name)))) {
        file.size = digest->size;
        file.sha256 = digest->sha256;
      }
    }
    WriteFile(dir_.Path(out + "/Update.sig"), *SignedReleaseText(list, key_));
  }

  std::vector<std::string> Verify(const std::string& out = "out") {
    return VerifyReleaseFolder(dir_.WPath(out), key_.publicKey, Now());
  }

  testsupport::TempDir dir_;
  crypto::Ed25519SecretKey key_;
};

TEST_F(ReleaseSigningTest, SignedReleaseListsUpdateIniAndEveryPackage) {
  const std::int64_t before = Now();
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--serial", "42", "--expires", "2"}).exitCode, kPublishOk);
  const ReleaseList list = List();
  EXPECT_EQ(list.serial, 42u);
  EXPECT_GE(list.expires, before + 2 * 86400);
  EXPECT_LE(list.expires, Now() + 2 * 86400);
  std::vector<std::string> names;
  for (const SignedFile& file : list.files) {
    names.push_back(file.name);
    const auto digest = DigestOfFile(platform::Utf8ToWide(dir_.Path("out/" + file.name)));
    ASSERT_TRUE(digest) << file.name;
    EXPECT_EQ(digest->size, file.size) << file.name;
    EXPECT_EQ(digest->sha256, file.sha256) << file.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Update.ini", "app.dll.acm", "empty.dat.acm", "readme.txt.acm",
                                              "地图.dat.acm"}));
  EXPECT_EQ(Verify(), std::vector<std::string>());
}

TEST_F(ReleaseSigningTest, SerialDefaultsToTheTimeAndExpiryToThirtyDays) {
  const std::int64_t before = Now();
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).exitCode, kPublishOk);
  const ReleaseList list = List();
  EXPECT_GE(list.serial, static_cast<std::uint64_t>(before));
  EXPECT_LE(list.serial, static_cast<std::uint64_t>(Now()));
  EXPECT_EQ(list.expires, static_cast<std::int64_t>(list.serial) + 30 * 86400);
}

TEST_F(ReleaseSigningTest, OnlyChangedStillListsEveryPackage) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}, "old").exitCode, kPublishOk);
  Put("readme.txt", "read me again\n");
  const std::string oldIni = dir_.Path("old/Update.ini");
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--only-changed", oldIni}, "delta").exitCode, kPublishOk);
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}, "full").exitCode, kPublishOk);
  const ReleaseList delta = List("delta"), full = List("full");
  ASSERT_EQ(delta.files.size(), full.files.size());
  for (std::size_t i = 0; i < full.files.size(); ++i) {
    EXPECT_EQ(delta.files[i].name, full.files[i].name);
    EXPECT_EQ(delta.files[i].sha256, full.files[i].sha256) << full.files[i].name;
  }

  // Without the previous list the unchanged packages' hashes are unknown.
  fs::remove(dir_.Path("old/Update.sig"));
  const PublishResult refused = Publish({"--sign", dir_.Path("release.key"), "--only-changed", oldIni}, "again");
  EXPECT_EQ(refused.exitCode, kPublishRefused);
  EXPECT_FALSE(fs::exists(dir_.Path("again")));
}

TEST_F(ReleaseSigningTest, VerifyNamesEachProblem) {
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).exitCode, kPublishOk);
  const ReleaseList list = List();
  fs::copy(dir_.Path("out"), dir_.Path("pristine"));
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> problems;
  };
  // Replaces the first `from` after `after` in Update.ini.
  const auto replaceInIni = [&](const std::string& after, const std::string& from, const std::string& to) {
    std::string ini = *ReadFile(dir_.Path("out/Update.ini"));
    ini.replace(ini.find(from, ini.find(after)), from.size(), to);
    WriteFile(dir_.Path("out/Update.ini"), ini);
  };
  const Row rows[] = {
      {"a changed byte in Update.ini", [&] { replaceInIni("readme", "length=8", "length=9"); },
       {"Update.ini: its size or SHA-256 is not the one Update.sig gives"}},
      {"a package replaced", [&] { fs::copy_file(dir_.Path("out/empty.dat.acm"), dir_.Path("out/readme.txt.acm"),
                                                  fs::copy_options::overwrite_existing); },
       {"readme.txt.acm: its size or SHA-256 is not the one Update.sig gives"}},
      {"a package missing", [&] { fs::remove(dir_.Path("out/app.dll.acm")); }, {"app.dll.acm: is missing"}},
      {"a crc that is not the entry's, signed", [&] {
         replaceInIni("readme", "crc=", "crc=1\r\nx=");
         Resign(list);
       },
       {"readme.txt.acm: its entry's CRC-32 is not the one Update.ini gives"}},
      {"two entries, signed", [&] {
         std::wstring target = dir_.WPath("out/readme.txt.acm");
         zip::Handle archive = zip::Create(target.data(), 0, ZipSourceKind::FileName);
         for (const char* name : {"build/readme.txt", "build/empty.dat"})
           zip::AddEntry(archive, platform::Utf8ToWide(fs::path(name).filename().string()),
                         dir_.WPath(name).c_str(), 0, ZipSourceKind::FileName);
         zip::Close(archive);
         Resign(list);
       },
       {"readme.txt.acm: holds 2 entries, not one"}},
      {"expired", [&] {
         ReleaseList old = list;
         old.expires = 86400 * 365;
         Resign(old);
       },
       {"Update.sig: the release expired at 1971-01-01 00:00 UTC"}},
      {"signed by another key", [&] {
         const auto other = crypto::GenerateEd25519Key();
         WriteFile(dir_.Path("out/Update.sig"), *SignedReleaseText(list, *other));
       },
       {"Update.sig: the signature does not match the release key"}},
      {"Update.sig missing", [&] { fs::remove(dir_.Path("out/Update.sig")); }, {"Update.sig: missing or unreadable"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir_.Path("out"));
    fs::copy(dir_.Path("pristine"), dir_.Path("out"));
    row.change();
    EXPECT_EQ(Verify(), row.problems);
  }
}

TEST_F(ReleaseSigningTest, ProgramKeygenSignAndVerify) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  const std::string keyFile = dir_.Path("new.key");
  const auto made = testsupport::RunProgram({program, "keygen", keyFile});
  ASSERT_EQ(made.exitCode, 0) << made.error;
  struct stat st;
  ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(made.error, "");
  const std::string publicKey = made.output.substr(0, made.output.size() - 1);
  EXPECT_EQ(made.output.back(), '\n');
  EXPECT_TRUE(ParsePublicKey(publicKey));
  // The secret never reaches the output.
  EXPECT_EQ(made.output.find(ReadFile(keyFile)->substr(30, 20)), std::string::npos);

  const std::string keyText = *ReadFile(keyFile);
  const auto again = testsupport::RunProgram({program, "keygen", keyFile});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.output, "");
  EXPECT_EQ(*ReadFile(keyFile), keyText);

  ASSERT_EQ(testsupport::RunProgram({program, dir_.Path("build"), dir_.Path("out"), "--quiet", "--sign", keyFile})
                .exitCode,
            0);
  const auto good = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", publicKey});
  EXPECT_EQ(good.exitCode, 0) << good.error;
  WriteFile(dir_.Path("public.txt"), made.output);
  fs::remove(dir_.Path("out/readme.txt.acm"));
  const auto bad = testsupport::RunProgram({program, "verify", dir_.Path("out"), "--key", dir_.Path("public.txt")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.error, "lmpublish: readme.txt.acm: is missing\n");
}

// verify with an address downloads the release through lmpublish-fetch, then
// checks it like a folder; what could not be fetched is said with its cause.
TEST_F(ReleaseSigningTest, ProgramVerifiesAServedRelease) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key")}).problems, std::vector<std::string>());
  const std::string publicKey = PublicKeyText(key_.publicKey);
  std::string refusedRoot;
  {
    testsupport::TestHttpServer gone;
    refusedRoot = gone.Url("/files");
  }
  testsupport::TestHttpServer server(testsupport::TestHttpServer::Options{dir_.Path("out")});
  fs::create_directories(dir_.Path("tmp"));
  testsupport::ScopedEnv tmp("TMPDIR", dir_.Path("tmp"));
  struct Row {
    const char* what;
    std::string address;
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
    if (row.errorParts.empty()) {
      EXPECT_EQ(result.error, "");
    }
    std::size_t at = 0;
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
  for (std::size_t i = 0; i < app.size(); ++i) app[i] = static_cast<char>((i * i * 2654435761u) >> 13);
  Put("bin/app.dll", app);
  fs::copy(dir_.Path("build"), dir_.Path("old"), fs::copy_options::recursive);
  app.replace(1000, 4, "next");
  Put("bin/app.dll", app);
  ASSERT_EQ(Publish({"--sign", dir_.Path("release.key"), "--delta-from", dir_.Path("old")}).exitCode, kPublishOk);
  const ReleaseList list = List();
  std::vector<std::string> names;
  for (const SignedFile& file : list.files) names.push_back(file.name);
  ASSERT_EQ(names.size(), 7u);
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
  const auto replaceInList = [&](const std::string& from, const std::string& to) {
    std::string text = *ReadFile(dir_.Path("out/Update.delta"));
    text.replace(text.find(from), from.size(), to);
    WriteFile(dir_.Path("out/Update.delta"), text);
  };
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

}  // namespace
