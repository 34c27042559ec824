// Releases under a root key: publishing with --keys, resign with the next
// signing key, verify --root as a client with update_root_key checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "key_certifying.h"
#include "publish_options.h"
#include "publisher.h"
#include "release/release_keys.h"
#include "release_resigning.h"
#include "release_verification.h"
#include "run_program.h"
#include "secret_key_file.h"
#include "test_http_server.h"
#include "test_support.h"
#include "unix_time.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Each test starts with a fresh folder holding three secret key files and a build of two files.
// The helpers run the command line parsers but call the library directly, so tests compare problem
// lines instead of program output. Certify has to run before Publish, and Publish before Resign or
// VerifyUnderRoot, because each step reads files that the one before left in `dir_`.
class ReleaseStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kind is given here because the default is a signing key, and a key file read as the
    // wrong kind is refused.
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("root.key"), root_, SecretKeyKind::Root), "");
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("k1.key"), k1_), "");
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("k2.key"), k2_), "");
    fs::create_directories(dir_.Path("build/bin"));
    WriteFile(dir_.Path("build/bin/app.dll"), std::string(5000, 'a'));
    WriteFile(dir_.Path("build/readme.txt"), "read me\n");
  }

  // A statement of the root listing `keys`, written to `name`.
  void Certify(const std::string& name, std::uint64_t version, const std::vector<const crypto::Ed25519SecretKey*>& keys,
               std::int64_t now = UnixTimeNow()) {
    // Only the public halves of `keys` go into the arguments. `now` can be set by a test that
    // needs a statement which has already run out.
    std::vector<std::string> args = {dir_.Path("root.key"), "--version", std::to_string(version), "--out",
                                     dir_.Path(name)};
    for (const crypto::Ed25519SecretKey* key : keys) args.insert(args.end(), {"--key", PublicKeyText(key->publicKey)});
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails at the step
    // that needs the statement.
    ASSERT_EQ(CertifyKeys(ParseCertifyOptions(args).options, now), std::vector<std::string>());
  }

  // Parse errors are reported with EXPECT, since a fatal assertion cannot be used in a function
  // that returns a value. The call below needs `::`, as this member hides the free function of the
  // same name.
  PublishResult Publish(const std::string& key, const std::string& keys) {
    const ParsedOptions parsed = ParsePublishOptions(
        {dir_.Path("build"), dir_.Path("out"), "--quiet", "--sign", dir_.Path(key), "--keys", dir_.Path(keys)});
    EXPECT_EQ(parsed.error, "");
    return ::Publish(parsed.options);
  }

  // Without `keys` no --keys option is passed, and the signing key is then held against the
  // Update.keys already in the release folder.
  std::vector<std::string> Resign(const std::string& key, const std::optional<std::string>& keys) {
    std::vector<std::string> args = {dir_.Path("out"), "--sign", dir_.Path(key)};
    if (keys) args.insert(args.end(), {"--keys", dir_.Path(*keys)});
    const ParsedOptions parsed = ParseResignOptions(args);
    EXPECT_EQ(parsed.error, "");
    return ResignRelease(parsed.options, UnixTimeNow());
  }

  // Plays a client that has stored the root's public key and no signing key, so k1 or k2 counts
  // only through a statement of the root.
  std::vector<std::string> VerifyUnderRoot() {
    return VerifyReleaseFolder(dir_.WPath("out"), ReleaseAuthority{std::nullopt, KeysTrust{root_.publicKey, 0}},
                               UnixTimeNow());
  }

  testsupport::TempDir dir_;
  // The keys are made while the fixture is constructed, before SetUp writes them to files.
  crypto::Ed25519SecretKey root_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey k1_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey k2_ = *crypto::GenerateEd25519Key();
};

// The statement must arrive in the release byte for byte, and the signed list must tie itself to
// it by size, SHA-256 and root key.
TEST_F(ReleaseStatementTest, PublishingPutsTheStatementInAndNamesItInUpdateSig) {
  Certify("v1.keys", 1, {&k1_});
  ASSERT_EQ(Publish("k1.key", "v1.keys").problems, std::vector<std::string>());
  EXPECT_EQ(ReadFile(dir_.Path("out/Update.keys")), ReadFile(dir_.Path("v1.keys")));
  const ReadReleaseResult read = ReadSignedRelease(*ReadFile(dir_.Path("out/Update.sig")), k1_.publicKey);
  // Both the list and its reference to the statement must exist before the lines below dereference
  // them, hence the fatal assertion.
  ASSERT_TRUE(read.list && read.list->keys) << read.problem;
  EXPECT_EQ(read.list->keys->size, ReadFile(dir_.Path("v1.keys"))->size());
  EXPECT_EQ(read.list->keys->sha256, crypto::Sha256Of(*ReadFile(dir_.Path("v1.keys"))));
  EXPECT_EQ(read.list->keys->root, root_.publicKey);
  EXPECT_EQ(VerifyUnderRoot(), std::vector<std::string>());
  // A client that knows only k1 takes it as the introduction of the root.
  EXPECT_EQ(VerifyReleaseFolder(dir_.WPath("out"), k1_.publicKey, UnixTimeNow()), std::vector<std::string>());
}

TEST_F(ReleaseStatementTest, PublishingRefusesAStatementClientsWouldRefuse) {
  Certify("k2-only.keys", 1, {&k2_});
  // Dated 400 days back, 34,560,000 seconds, which is enough for it to have expired. It does list
  // k1, so the expiry is its only problem.
  Certify("expired.keys", 2, {&k1_}, UnixTimeNow() - 400 * 86400);
  // The first 60 bytes of a real statement: the beginning is right and the rest is cut off, which
  // gives the truncation message.
  WriteFile(dir_.Path("broken.keys"), ReadFile(dir_.Path("k2-only.keys"))->substr(0, 60));
  const std::pair<std::string, std::string> rows[] = {
      {"k2-only.keys", dir_.Path("k2-only.keys") + ": version 1 does not list the signing key, so clients would "
                                                   "refuse the release"},
      {"expired.keys", dir_.Path("expired.keys") + ": version 2 has expired; lmpublish certify a new statement"},
      {"broken.keys", dir_.Path("broken.keys") + ": Update.keys: truncated"},
  };
  // All rows share one output path, so each refusal must come before the folder is created; a
  // folder left by one row would fail the next.
  for (const auto& [keys, problem] : rows) {
    EXPECT_EQ(Publish("k1.key", keys).problems, std::vector<std::string>{problem});
    EXPECT_FALSE(fs::exists(dir_.Path("out")));
  }
  EXPECT_EQ(ParsePublishOptions({dir_.Path("build"), dir_.Path("out"), "--keys", "x.keys"}).error,
            "--keys needs --sign");
}

// Routine rotation: k1 signed the release under a statement listing k1 and
// k2; the root's next statement lists k2 alone, and resign moves the
// release to k2 with it. From then on k1 can renew nothing.
TEST_F(ReleaseStatementTest, ResignMovesAReleaseToTheNextKeyWithTheNextStatement) {
  Certify("v1.keys", 1, {&k1_, &k2_});
  Certify("v2.keys", 2, {&k2_});
  ASSERT_EQ(Publish("k1.key", "v1.keys").problems, std::vector<std::string>());
  // Kept so that the last step can put the outdated list back beside the newer statement.
  const std::string oldSig = *ReadFile(dir_.Path("out/Update.sig"));
  ASSERT_EQ(Resign("k2.key", "v2.keys"), std::vector<std::string>());
  EXPECT_EQ(ReadFile(dir_.Path("out/Update.keys")), ReadFile(dir_.Path("v2.keys")));
  const ReadReleaseResult renewed = ReadSignedRelease(*ReadFile(dir_.Path("out/Update.sig")), k2_.publicKey);
  ASSERT_TRUE(renewed.list) << renewed.problem;
  EXPECT_EQ(renewed.list->keys->sha256, crypto::Sha256Of(*ReadFile(dir_.Path("v2.keys"))));
  EXPECT_EQ(VerifyUnderRoot(), std::vector<std::string>());
  const std::string newSig = *ReadFile(dir_.Path("out/Update.sig"));
  // No --keys here, so version 2 in the folder decides, and it lists k2 alone.
  EXPECT_EQ(Resign("k1.key", std::nullopt),
            std::vector<std::string>{dir_.Path("out/Update.keys") +
                                     ": version 2 does not list the signing key, so clients would refuse the release "
                                     "(--keys gives another statement)"});
  // A refused resign must leave the signed list as it was.
  EXPECT_EQ(ReadFile(dir_.Path("out/Update.sig")), newSig);
  // The old list, signed by k1, no longer matches the statement the folder holds.
  WriteFile(dir_.Path("out/Update.sig"), oldSig);
  // The signature of k1 on the old list is genuine, but that list carries the SHA-256 of version 1
  // while the folder holds version 2.
  EXPECT_EQ(VerifyUnderRoot(), std::vector<std::string>{"Update.keys is not the one Update.sig lists"});
}

TEST_F(ReleaseStatementTest, VerifyUnderARootNamesTheCheckThatFails) {
  const crypto::Ed25519SecretKey stranger = *crypto::GenerateEd25519Key();
  Certify("v1.keys", 1, {&k1_});
  ASSERT_EQ(Publish("k1.key", "v1.keys").problems, std::vector<std::string>());
  const std::string keys = *ReadFile(dir_.Path("out/Update.keys"));
  // The stranger's key has signed nothing, so a client that stores it as its root finds no
  // statement to start from.
  EXPECT_EQ(VerifyReleaseFolder(dir_.WPath("out"), ReleaseAuthority{std::nullopt, KeysTrust{stranger.publicKey, 0}},
                                UnixTimeNow()),
            std::vector<std::string>{"Update.keys: no statement is signed by the stored root " +
                                     PublicKeyText(stranger.publicKey) + ": a change of root is missing"});
  fs::remove(dir_.Path("out/Update.keys"));
  EXPECT_EQ(VerifyUnderRoot(), std::vector<std::string>{"Update.keys cannot be had"});
  // Update.keys is restored first, so that the missing package is the only problem left to report.
  WriteFile(dir_.Path("out/Update.keys"), keys);
  fs::remove(dir_.Path("out/readme.txt.acm"));
  EXPECT_EQ(VerifyUnderRoot(), std::vector<std::string>{"readme.txt.acm: is missing"});
}

// verify --root with an address: lmpublish-fetch takes Update.keys too.
TEST_F(ReleaseStatementTest, ProgramVerifiesAServedReleaseUnderARoot) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  Certify("v1.keys", 1, {&k1_});
  ASSERT_EQ(Publish("k1.key", "v1.keys").problems, std::vector<std::string>());
  // --root takes a file with the public key or the key's text itself; the two verify runs below
  // use one form each.
  WriteFile(dir_.Path("root.pub"), PublicKeyText(root_.publicKey) + "\n");
  testsupport::TestHttpServer server(testsupport::TestHttpServer::Options{dir_.Path("out")});
  fs::create_directories(dir_.Path("tmp"));
  // Scratch files of the runs below belong in this empty folder, so finding it empty at the end
  // shows that they cleaned up.
  testsupport::ScopedEnv tmp("TMPDIR", dir_.Path("tmp"));
  const auto good = testsupport::RunProgram({program, "verify", server.Url("/files"), "--root", dir_.Path("root.pub")});
  EXPECT_EQ(good.exitCode, 0) << good.error;
  EXPECT_EQ(good.error, "");
  // k2 is a signing key that never signed a statement, so as a root it must fail, this time on a
  // local folder.
  const auto other = testsupport::RunProgram(
      {program, "verify", dir_.Path("out"), "--root", PublicKeyText(k2_.publicKey)});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_EQ(other.error, "lmpublish: Update.keys: no statement is signed by the stored root " +
                             PublicKeyText(k2_.publicKey) + ": a change of root is missing\n");
  EXPECT_TRUE(fs::is_empty(dir_.Path("tmp")));
  // A misspelt option gives exit code 2, apart from 1 for a release with problems and 0 for a
  // sound one.
  EXPECT_EQ(testsupport::RunProgram({program, "verify", dir_.Path("out"), "--rot", "x"}).exitCode, 2);
}

}  // namespace
