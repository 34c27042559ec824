/*
 * Drives CUpdateEngine through its manifest steps with real files and a test HTTP server: Init,
 * DownloadManifest, ParseManifest and the destructor's cleanup; RunTasks is reached only with a
 * refused release. UpdateEngineTest gives a test its own base and installation folders, and
 * UpdateEngineDownloadTest adds a server that holds one manifest. The signature tests make fresh
 * keys, write signed files beside a local manifest and run the engine on them. Results are read
 * from the engine's public fields and from captured log lines, many compared letter by letter, so
 * rewording a message in the engine fails tests here.
 */
#include "engine/update_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "platform/text_convert.h"
#include "release/key_statement.h"
#include "release/release_keys.h"
#include "test_http_server.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::W;
using testsupport::WriteFile;
using Messages = std::vector<std::wstring>;

// One task whose target is not installed in these tests, so it counts as changed whatever its crc
// says. It is an array, not a pointer, because the signed lists take its length as sizeof
// kManifest - 1, leaving out the closing NUL.
const char kManifest[] =
    "task\nsrc=a\nurl=@downloadroot@/a.dll\ntargetpath=@appdir@\\a.dll\nlength=1\nzipsize=1\n"
    "crc=1\ntaskend\n";

// Wall-clock seconds, the unit of the `expires` fields; the tests sign lists and statements that
// run out 1000 seconds from now, so expiry does not decide a case.
std::int64_t UnixTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Member order matters: dir_ comes first because the two environment overrides take their paths
// from it while they are constructed, and they are undone before the folder goes.
class UpdateEngineTest : public ::testing::Test {
 protected:
  // Only names the paths and creates none of them. work_ repeats the folder name that Init puts
  // below the base folder, so both must change together.
  UpdateEngineTest() {
    base_ = dir_.wpath() + L"/base";
    work_ = base_ + L"/lumora";
    install_ = dir_.wpath() + L"/install";
  }

  testsupport::TempDir dir_;
  // No configuration of the machine's reaches the tests.
  testsupport::ScopedEnv configHome_{"XDG_CONFIG_HOME", dir_.Path("config")};
  // Set to a folder that is not created rather than cleared: under the XDG rules an unset or empty
  // value means the system-wide default folder.
  testsupport::ScopedEnv configDirs_{"XDG_CONFIG_DIRS", dir_.Path("no-machine-config")};
  std::wstring base_;
  std::wstring work_;
  std::wstring install_;
};

// Starts with localManifest at 1 to show that Init resets it for an ordinary address. The base
// folder does not exist beforehand, so Init has to make both levels, while manifestPath stays
// empty until a download.
TEST_F(UpdateEngineTest, InitKeepsCopiesAndCreatesTheWorkFolder) {
  CUpdateEngine engine;
  engine.localManifest = 1;
  engine.Init(L"http://srv/upd", install_, base_);
  EXPECT_EQ(engine.downloadRoot, L"http://srv/upd");
  EXPECT_EQ(engine.installFolder, install_);
  EXPECT_EQ(engine.workFolder, work_);
  EXPECT_EQ(engine.localManifest, 0);
  EXPECT_EQ(engine.manifestReady, 0);
  EXPECT_EQ(engine.manifestPath, L"");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("base/lumora")));
}

// In the local form the manifest's own path stands in for the download root, so
// @downloadroot@/a.dll becomes "<path>/local.ini/a.dll.acm". The first log line is already the
// success line, as no transfer is announced.
TEST_F(UpdateEngineTest, LocalFormReadsTheNamedManifest) {
  WriteFile(dir_.Path("local.ini"), kManifest);
  testsupport::LogCapture log;
  CUpdateEngine engine;
  engine.Init(L"&&" + dir_.WPath("local.ini"), install_, base_);
  EXPECT_EQ(engine.DownloadManifest(), 1);
  EXPECT_EQ(engine.localManifest, 1);
  EXPECT_EQ(engine.manifestReady, 1);
  EXPECT_EQ(engine.manifestPath, dir_.WPath("local.ini"));
  EXPECT_EQ(engine.downloadRoot, dir_.WPath("local.ini"));
  int changed = 0;
  EXPECT_TRUE(engine.ParseManifest(changed));
  ASSERT_EQ(changed, 1);
  EXPECT_EQ(engine.updateList.head->url, dir_.WPath("local.ini") + L"/a.dll.acm");
  EXPECT_EQ(log.Messages()[0], L"the ini file download success");
}

// Signs one list with serial 7, then varies what the client trusts and has accepted before. Serial
// 7 passes again only with the digest of this same list; with another digest, or none kept, it is
// refused, as it is after serial 8.
TEST_F(UpdateEngineTest, LocalFormChecksTheSignedListBesideIt) {
  const auto key = crypto::GenerateEd25519Key();
  WriteFile(dir_.Path("local.ini"), kManifest);
  ReleaseList list;
  list.serial = 7;
  list.expires = UnixTimeNow() + 1000;
  list.files = {{"Update.ini", sizeof kManifest - 1, crypto::Sha256Of(kManifest)}};
  const std::string text = *SignedReleaseText(list, *key);
  WriteFile(dir_.Path("Update.sig"), text);
  // The digest that identifies a list covers the text before its signature line, so the same cut
  // is made here; the accepted rows check that the engine arrives at this value.
  const crypto::Sha256Digest digest = crypto::Sha256Of(text.substr(0, text.rfind("signature ")));
  const std::wstring keyText = platform::Utf8ToWide(PublicKeyText(key->publicKey));

  struct Row {
    const char* what;
    ReleaseTrust trust;
    const char* manifest;
    std::int32_t ready;
  };
  // Overwrites the final "d" of "taskend": the last character is the newline at sizeof - 2, the
  // "d" sits at sizeof - 3. The length stays as listed, so only the hash can tell the difference.
  // The string must outlive `rows`, which keeps its c_str().
  const std::string changed = std::string(kManifest).replace(sizeof kManifest - 3, 1, "x");
  const Row rows[] = {
      {"signed", {keyText, 0, std::nullopt, L"", std::nullopt, 0}, kManifest, 1},
      {"signed, the accepted release again", {keyText, 7, digest, L"", std::nullopt, 0}, kManifest, 1},
      {"a changed manifest", {keyText, 0, std::nullopt, L"", std::nullopt, 0}, changed.c_str(), 0},
      {"a newer release was accepted", {keyText, 8, digest, L"", std::nullopt, 0}, kManifest, 0},
      {"another list was accepted with this serial", {keyText, 7, crypto::Sha256Of("other"), L"", std::nullopt, 0}, kManifest, 0},
      {"this serial was accepted, no list kept", {keyText, 7, std::nullopt, L"", std::nullopt, 0}, kManifest, 0},
      {"a malformed key", {L"not a key", 0, std::nullopt, L"", std::nullopt, 0}, kManifest, 0},
      {"a blank key", {L"", 0, std::nullopt, L"", std::nullopt, 0}, kManifest, 0},
      {"a store that cannot be read", {keyText, 0, std::nullopt, L"update_serial is not a serial number", std::nullopt, 0}, kManifest, 0},
      {"a store that cannot be read, no key", {std::nullopt, 0, std::nullopt, L"update_serial is bad", std::nullopt, 0}, kManifest, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Written anew for each row, since the row with the changed manifest would otherwise leave its
    // bytes to the rows after it. Update.sig stays the same throughout.
    WriteFile(dir_.Path("local.ini"), row.manifest);
    testsupport::LogCapture log;
    CUpdateEngine engine;
    engine.Init(L"&&" + dir_.WPath("local.ini"), install_, base_);
    engine.trust = row.trust;
    EXPECT_EQ(engine.DownloadManifest(), row.ready);
    EXPECT_EQ(engine.manifestReady, row.ready);
    // A release list is held only when a key was configured and the release passed; the last row
    // has no key and is still refused because its store could not be read.
    EXPECT_EQ(engine.signedRelease.has_value(), row.ready == 1 && row.trust.publicKey);
    if (row.ready) {
      EXPECT_EQ(engine.signedRelease->digest, digest);
      continue;
    }
    int changedCount = 0;
    EXPECT_FALSE(engine.ParseManifest(changedCount));  // no second attempt
    EXPECT_EQ(engine.updateList.head, nullptr);
    // With the release refused, the run ends with the manifest's error, and a null window is
    // allowed here.
    EXPECT_EQ(engine.RunTasks(nullptr, false), UPDATE_ERR_MANIFEST);
    const Messages messages = log.Messages();
    // One refusal line after three calls shows that ParseManifest and RunTasks did not check or
    // log the release again.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::wstring& m) { return m.starts_with(L"the release is refused: "); }),
              1);
    if (!row.trust.problem.empty()) {
      // An unreadable store is reported before anything else is logged, so it is the first message
      // and not merely one of them.
      EXPECT_EQ(messages[0], L"the release is refused: " + row.trust.problem);
    }
  }
}

// A root decides which keys sign; a statement's serial floor lets a client
// that took a stolen key's huge serial back to genuine serials, once.
TEST_F(UpdateEngineTest, LocalFormUnderARootChecksTheKeyStatementBesideIt) {
  const auto root = crypto::GenerateEd25519Key(), current = crypto::GenerateEd25519Key(),
             retired = crypto::GenerateEd25519Key();
  const std::wstring rootText = platform::Utf8ToWide(PublicKeyText(root->publicKey));
  // `serial` goes into the release list and `floor` into the key statement, 0 meaning no floor. In
  // `trust`, the second value is the last accepted serial and the last one the accepted statement
  // version.
  struct Row {
    const char* what;
    std::uint64_t serial, floor;
    const crypto::Ed25519SecretKey* signer;
    ReleaseTrust trust;
    bool keysBeside;
    const wchar_t* cause;  // null: accepted
  };
  const std::uint64_t stolen = UINT64_MAX;
  // The statement has version 2 in every row. With accepted version 1 it is new, so its floor 6
  // replaces the huge accepted serial and 7 passes; with floor 8 the same 7 fails. With accepted
  // version 2 the floor has been used, and 7 is compared with the huge serial again.
  const Row rows[] = {
      {"signed by a listed key", 7, 0, &*current, {std::nullopt, 5, std::nullopt, L"", rootText, 1}, true, nullptr},
      {"signed by the retired key", 7, 0, &*retired, {std::nullopt, 5, std::nullopt, L"", rootText, 1}, true,
       L"cause: Update.sig: not signed by a key that Update.keys (version 2) lists"},
      {"an older statement replayed", 7, 0, &*current, {std::nullopt, 5, std::nullopt, L"", rootText, 3}, true,
       L"cause: Update.keys: version 2 is older than the accepted version 3"},
      {"no Update.keys beside", 7, 0, &*current, {std::nullopt, 5, std::nullopt, L"", rootText, 1}, false,
       L"cause: Update.keys cannot be had"},
      {"a stolen key's serial, then a floor", 7, 6, &*current, {std::nullopt, stolen, std::nullopt, L"", rootText, 1},
       true, nullptr},
      {"the floor taken once already", 7, 6, &*current, {std::nullopt, stolen, std::nullopt, L"", rootText, 2}, true,
       L"the release is refused: its serial 7 is older than the last one accepted, 18446744073709551615"},
      {"a serial below the floor", 7, 8, &*current, {std::nullopt, stolen, std::nullopt, L"", rootText, 1}, true,
       L"the release is refused: its serial 7 is below the serial floor 8 of key statement version 2"},
      {"a malformed root", 7, 0, &*current, {std::nullopt, 5, std::nullopt, L"", L"not a key", 1}, true,
       L"the release is refused: update_root_key is not a public key"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    KeyStatement statement;
    statement.version = 2;
    statement.expires = UnixTimeNow() + 1000;
    if (row.floor) statement.serialFloor = row.floor;
    // Only the current key is listed, which is what makes the retired key's otherwise well-formed
    // signature fail.
    statement.keys = {current->publicKey};
    statement.root = root->publicKey;
    ASSERT_TRUE(SignKeyStatement(statement, *root, nullptr));
    const std::string keys = KeyChainText({statement});
    // The folder is shared by the rows, so without this the row that wants no Update.keys would
    // find the previous row's file.
    std::filesystem::remove(dir_.Path("Update.keys"));
    if (row.keysBeside) WriteFile(dir_.Path("Update.keys"), keys);
    ReleaseList list;
    list.serial = row.serial;
    list.expires = UnixTimeNow() + 1000;
    list.files = {{"Update.ini", sizeof kManifest - 1, crypto::Sha256Of(kManifest)}};
    // Update.sig names the statement file by size, hash and root, so the list must be built after
    // `keys` has its final text.
    list.keys = KeysReference{keys.size(), crypto::Sha256Of(keys), root->publicKey};
    WriteFile(dir_.Path("Update.sig"), *SignedReleaseText(list, *row.signer));
    WriteFile(dir_.Path("local.ini"), kManifest);
    testsupport::LogCapture log;
    CUpdateEngine engine;
    engine.Init(L"&&" + dir_.WPath("local.ini"), install_, base_);
    engine.trust = row.trust;
    EXPECT_EQ(engine.DownloadManifest(), row.cause ? 0 : 1);
    EXPECT_EQ(engine.acceptedKeys.has_value(), !row.cause);
    if (!row.cause) {
      EXPECT_EQ(engine.acceptedKeys->root, root->publicKey);
      EXPECT_EQ(engine.acceptedKeys->version, 2u);
      EXPECT_EQ(engine.signedRelease->serial, row.serial);
      continue;
    }
    const Messages messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), row.cause), messages.end());
    EXPECT_FALSE(engine.signedRelease);
  }
}

// The manifest is parsed from the bytes that were read and checked, not from
// the file, which may have changed since.
TEST_F(UpdateEngineTest, TheManifestIsParsedFromTheBytesThatWereChecked) {
  WriteFile(dir_.Path("local.ini"), kManifest);
  CUpdateEngine engine;
  engine.Init(L"&&" + dir_.WPath("local.ini"), install_, base_);
  ASSERT_EQ(engine.DownloadManifest(), 1);
  std::string other = kManifest;
  // The backslash makes the search skip the url line, which has "/a.dll", and hit targetpath. The
  // file on disk now names b.dll, so a.dll in the parsed record can only come from the bytes read
  // earlier.
  other.replace(other.find("\\a.dll"), 6, "\\b.dll");
  WriteFile(dir_.Path("local.ini"), other);
  int changed = 0;
  ASSERT_TRUE(engine.ParseManifest(changed));
  ASSERT_EQ(changed, 1);
  EXPECT_EQ(engine.updateList.head->fileName, L"a.dll");
}

class UpdateEngineDownloadTest : public UpdateEngineTest {
 protected:
  // The server takes its folder from served_, which therefore has to stay declared before server_.
  UpdateEngineDownloadTest() : server_(testsupport::TestHttpServer::Options{served_.path()}) {
    WriteFile(served_.Path("Update.ini"), kManifest);
  }

  // The first log line of a manifest download from `root`.
  std::wstring BeginLine(const std::string& root) const {
    return L"begin to download the ini file, url=\"" + server_.WUrl(root + "/Update.ini") +
           L", filePath = \"" + work_ + L"/Update.ini\"";
  }

  testsupport::TempDir served_;
  testsupport::TestHttpServer server_;
};

TEST_F(UpdateEngineDownloadTest, DownloadsTheManifestIntoTheWorkFolder) {
  testsupport::LogCapture log;
  CUpdateEngine engine;
  engine.Init(server_.WUrl("/files"), install_, base_);
  ASSERT_EQ(engine.DownloadManifest(), 1);
  EXPECT_EQ(engine.localManifest, 0);
  EXPECT_EQ(engine.manifestReady, 1);
  EXPECT_EQ(engine.manifestPath, work_ + L"/Update.ini");
  EXPECT_EQ(ReadFile(dir_.Path("base/lumora/Update.ini")), kManifest);
  // An unsigned download still succeeds; the third line records that nothing was verified because
  // no key is set.
  EXPECT_EQ(log.Messages(), (Messages{BeginLine("/files"), L"the ini file download success",
                                      L"releases are not verified: no update_public_key is configured"}));
}

TEST_F(UpdateEngineDownloadTest, RootsAreUsedAsGiven) {
  // A trailing slash gives two; a single "&" is part of an ordinary root (and
  // of its scheme, which is then none that is fetched).
  CUpdateEngine slash;
  slash.Init(server_.WUrl("/files/"), install_, base_);
  slash.DownloadManifest();
  EXPECT_NE(server_.RequestLog().find("GET /files//Update.ini HTTP/1.1\n"), std::string::npos);

  testsupport::LogCapture log;
  CUpdateEngine amp;
  amp.Init(L"&" + server_.WUrl("/files"), install_, base_);
  EXPECT_EQ(amp.DownloadManifest(), 0);
  EXPECT_EQ(amp.localManifest, 0);
  EXPECT_EQ(amp.manifestPath, work_ + L"/Update.ini");
  EXPECT_EQ(log.Messages().back(), L"cause: the address's scheme is neither http nor https");
}

// A missing manifest is a failed transfer: nothing to parse, nothing left behind.
TEST_F(UpdateEngineDownloadTest, AMissingManifestIsNotParsed) {
  testsupport::LogCapture log;
  CUpdateEngine engine;
  engine.Init(server_.WUrl("/status"), install_, base_);
  EXPECT_EQ(engine.DownloadManifest(), 0);
  EXPECT_EQ(engine.manifestReady, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("base/lumora/Update.ini")));
  int changed = 0;
  EXPECT_FALSE(engine.ParseManifest(changed));
  EXPECT_EQ(changed, 0);
  std::wstring begin = BeginLine("/status");
  // Unlike a refused release, a failed transfer is tried again by ParseManifest, so the begin,
  // error and cause lines appear twice, with the parse line between them.
  EXPECT_EQ(log.Messages(), (Messages{begin, L"ini file downlod failed and errorID = 1",
                                      L"cause: Empty reply from server", L"begin to pharse the ini file", begin,
                                      L"ini file downlod failed and errorID = 1", L"cause: Empty reply from server"}));
}

// A failed transfer says why in a line of its own, in libcurl's words.
TEST_F(UpdateEngineDownloadTest, AFailedManifestDownloadLogsItsCause) {
  std::wstring refusedRoot;
  {
    testsupport::TestHttpServer gone;
    // Takes the address of a server that is gone at the end of this block, so that connecting to
    // its port is refused.
    refusedRoot = gone.WUrl("/files");
  }
  struct Case {
    std::wstring root;
    std::wstring cause;  // a part of the cause line
  };
  const Case cases[] = {
      {refusedRoot, L"Couldn't connect to server"},
      {server_.WUrl("/reset/500"), L"Connection reset by peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.root));
    testsupport::LogCapture log;
    CUpdateEngine engine;
    engine.Init(c.root, install_, base_);
    // Set before DownloadManifest because the run's transfer batch is made with these options.
    engine.downloadOptions.retry = {2, 10};
    EXPECT_EQ(engine.DownloadManifest(), 0);
    const Messages messages = log.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], L"ini file downlod failed and errorID = 1");
    EXPECT_TRUE(messages[2].starts_with(L"cause: ")) << platform::WideToUtf8(messages[2]);
    EXPECT_NE(messages[2].find(c.cause), std::wstring::npos) << platform::WideToUtf8(messages[2]);
  }
}

// Calls ParseManifest without DownloadManifest first: it fetches the manifest itself and leaves
// manifestReady at 1.
TEST_F(UpdateEngineDownloadTest, ParseFetchesTheManifestWhenNotReady) {
  CUpdateEngine engine;
  engine.Init(server_.WUrl("/files"), install_, base_);
  int changed = 0;
  EXPECT_TRUE(engine.ParseManifest(changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(engine.manifestReady, 1);
}

// The teardown removes the work folder only when it holds no data.
TEST_F(UpdateEngineTest, TeardownRemovesAWorkFolderWithoutData) {
  struct Case {
    const char* what;
    std::uint64_t dataSize;
    bool make;
    std::vector<std::pair<std::string, std::uint64_t>> files;  // below the work folder
  };
  // 4 GiB has 32 zero low bits, so a size cut to 32 bits would read as 0 and the folder would be
  // deleted with its data. A missing folder reports 1, not 0, so it does not pass for an empty
  // one.
  const Case cases[] = {
      {"empty", 0, true, {}},
      {"empty files and folders", 0, true, {{"a/b/empty.txt", 0}, {"lmUpdateEnd.txt", 0}}},
      {"one byte deep down", 1, true, {{"a/b/one", 1}, {"zero", 0}}},
      {"exactly 4 GiB", 4ull << 30, true, {{"big.acm", 4ull << 30}}},
      {"missing", 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The engine lives in this inner block so that its destructor has run before the folder is
      // looked for below.
      auto engine = std::make_unique<CUpdateEngine>();
      engine->Init(L"http://srv", install_, base_);
      if (!c.make) std::filesystem::remove(dir_.Path("base/lumora"));
      for (const auto& [name, size] : c.files) {
        std::filesystem::path path = dir_.Path("base/lumora/" + name);
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, "");
        std::filesystem::resize_file(path, size);  // sparse
      }
      UpdateFileInfo record;
      // Leaves a record in the list, so the teardown is also run with records still to free.
      engine->updateList.Append(record);
      EXPECT_EQ(engine->FolderDataSize(work_), c.dataSize);
    }
    // `make` is needed as well as the size: the missing folder reports 1 byte but must not exist
    // afterwards.
    EXPECT_EQ(std::filesystem::exists(dir_.Path("base/lumora")), c.dataSize != 0 && c.make);
    std::filesystem::remove_all(dir_.Path("base"));
  }
}

}  // namespace
