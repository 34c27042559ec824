// lmpublish keygen --root and certify: key statements and their chains.
#include "key_certifying.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "release/key_chain.h"
#include "release/release_keys.h"
#include "run_program.h"
#include "secret_key_file.h"
#include "test_support.h"
#include "unix_time.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr std::int64_t kNow = 1780000000;

class KeyCertifyingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("r1.key"), r1_, SecretKeyKind::Root), "");
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("r2.key"), r2_, SecretKeyKind::Root), "");
    ASSERT_EQ(WriteNewSecretKeyFile(dir_.WPath("signing.key"), signing_), "");
  }

  std::vector<std::string> Certify(const std::vector<std::string>& args) {
    const ParsedCertifyOptions parsed = ParseCertifyOptions(args);
    EXPECT_EQ(parsed.error, "");
    return CertifyKeys(parsed.options, kNow);
  }

  std::vector<KeyStatement> Chain(const std::string& name) {
    const ReadKeysResult read = ReadKeyChain(ReadFile(dir_.Path(name)).value_or(""));
    EXPECT_EQ(read.problem, "");
    return read.chain;
  }

  testsupport::TempDir dir_;
  crypto::Ed25519SecretKey r1_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey r2_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey signing_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey next_ = *crypto::GenerateEd25519Key();
};

TEST_F(KeyCertifyingTest, AStatementListsItsKeysAndIsSignedByTheRoot) {
  WriteFile(dir_.Path("next.pub"), PublicKeyText(next_.publicKey) + "\n");
  ASSERT_EQ(Certify({dir_.Path("r1.key"), "--key", PublicKeyText(signing_.publicKey), "--key", dir_.Path("next.pub"),
                     "--version", "7", "--serial-floor", "1770000000", "--out", dir_.Path("Update.keys")}),
            std::vector<std::string>{});
  const std::vector<KeyStatement> chain = Chain("Update.keys");
  ASSERT_EQ(chain.size(), 1u);
  const KeyStatement& statement = chain[0];
  EXPECT_EQ(statement.version, 7u);
  EXPECT_EQ(statement.expires, kNow + 365 * 86400);
  EXPECT_EQ(statement.serialFloor, 1770000000u);
  EXPECT_EQ(statement.keys, (std::vector<crypto::Ed25519PublicKey>{signing_.publicKey, next_.publicKey}));
  EXPECT_EQ(statement.root, r1_.publicKey);
  EXPECT_FALSE(statement.previousRoot);
  EXPECT_TRUE(statement.SignaturesHold());
  // The key statement holds no secret.
  const std::string text = *ReadFile(dir_.Path("Update.keys"));
  EXPECT_EQ(text.find(ReadFile(dir_.Path("r1.key"))->substr(30, 20)), std::string::npos);
}

// R1 -> R2, then a routine statement of R2 that still carries the change,
// so that a client at R1 that skipped the change reaches it.
TEST_F(KeyCertifyingTest, AChangeOfRootIsCarriedByLaterStatements) {
  const std::string key = PublicKeyText(signing_.publicKey);
  ASSERT_EQ(Certify({dir_.Path("r1.key"), "--key", key, "--version", "1", "--out", dir_.Path("v1.keys")}),
            std::vector<std::string>{});
  ASSERT_EQ(Certify({dir_.Path("r2.key"), "--key", key, "--version", "2", "--previous-root", dir_.Path("r1.key"),
                     "--chain", dir_.Path("v1.keys"), "--out", dir_.Path("v2.keys")}),
            std::vector<std::string>{});
  ASSERT_EQ(Certify({dir_.Path("r2.key"), "--key", PublicKeyText(next_.publicKey), "--version", "3", "--chain",
                     dir_.Path("v2.keys"), "--expires", "30", "--out", dir_.Path("v3.keys")}),
            std::vector<std::string>{});
  const std::vector<KeyStatement> v2 = Chain("v2.keys"), v3 = Chain("v3.keys");
  ASSERT_EQ(v2.size(), 1u);  // the first statement of R1 is no change of root
  EXPECT_EQ(v2[0].previousRoot, r1_.publicKey);
  ASSERT_EQ(v3.size(), 2u);
  EXPECT_EQ(KeyChainText({v3[0]}), *ReadFile(dir_.Path("v2.keys")));
  EXPECT_EQ(v3[1].expires, kNow + 30 * 86400);
  const ChainWalk walk = FollowKeyChain(v3, {r1_.publicKey, 1}, kNow);
  ASSERT_TRUE(walk.inForce) << walk.problem;
  EXPECT_EQ(walk.inForce->keys, std::vector<crypto::Ed25519PublicKey>{next_.publicKey});
  EXPECT_EQ(walk.inForce->root, r2_.publicKey);
}

TEST_F(KeyCertifyingTest, WhatCannotMakeASoundStatementIsRefusedAndNothingWritten) {
  const std::string key = PublicKeyText(signing_.publicKey);
  ASSERT_EQ(Certify({dir_.Path("r1.key"), "--key", key, "--version", "4", "--out", dir_.Path("v4.keys")}),
            std::vector<std::string>{});
  WriteFile(dir_.Path("damaged.keys"), ReadFile(dir_.Path("v4.keys"))->replace(24, 1, "6"));  // "version 6"
  WriteFile(dir_.Path("open.key"), *ReadFile(dir_.Path("r2.key")));
  ASSERT_EQ(chmod(dir_.Path("open.key").c_str(), 0644), 0);
  const std::string r1 = dir_.Path("r1.key"), out = dir_.Path("new.keys");
  struct Row {
    std::vector<std::string> args;
    std::string problem;
  };
  const Row rows[] = {
      {{dir_.Path("signing.key"), "--key", key, "--version", "5", "--out", out},
       dir_.Path("signing.key") + ": a signing key, not a root key (lmpublish keygen --root makes one)"},
      {{dir_.Path("open.key"), "--key", key, "--version", "5", "--out", out},
       dir_.Path("open.key") +
           ": the secret key file is open to its group or others; make it its owner's only (chmod 600)"},
      {{r1, "--key", PublicKeyText(r1_.publicKey), "--version", "5", "--out", out},
       "--key " + PublicKeyText(r1_.publicKey) + ": a root key is never a signing key"},
      {{r1, "--key", "nonsense", "--version", "5", "--out", out},
       "--key nonsense: neither a public key nor a file holding one"},
      {{r1, "--key", key, "--key", key, "--version", "5", "--out", out}, "--key " + key + ": given twice"},
      {{r1, "--key", key, "--version", "4", "--chain", dir_.Path("v4.keys"), "--out", out},
       "--version 4: not above the chain's version 4"},
      {{dir_.Path("r2.key"), "--key", key, "--version", "5", "--chain", dir_.Path("v4.keys"), "--out", out},
       "--chain: its statement in force is signed by the root " + PublicKeyText(r1_.publicKey) +
           "; certify with that root, or name it with --previous-root to change the root"},
      {{r1, "--key", key, "--version", "5", "--chain", dir_.Path("damaged.keys"), "--out", out},
       dir_.Path("damaged.keys") + ": the signatures of statement 1 (version 6) do not hold"},
      {{r1, "--key", key, "--version", "5", "--previous-root", r1, "--out", out},
       "--previous-root: the same key as the new root"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Certify(row.args), std::vector<std::string>{row.problem});
    EXPECT_FALSE(fs::exists(out)) << row.problem;
  }
}

TEST_F(KeyCertifyingTest, UsageErrorsAreNamed) {
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{"r.key", "--key", "K", "--out", "o"},
       "expected certify ROOT_SECRET_KEY_FILE --key SIGNING_PUBLIC_KEY --version N --out KEYS_FILE"},
      {{"r.key", "--version", "1", "--out", "o"},
       "expected certify ROOT_SECRET_KEY_FILE --key SIGNING_PUBLIC_KEY --version N --out KEYS_FILE"},
      {{"r.key", "--key", "K", "--version", "0", "--out", "o"}, "--version 0: versions start at 1"},
      {{"r.key", "--key", "K", "--version", "01", "--out", "o"}, "--version 01: not a whole number"},
      {{"r.key", "--key", "K", "--version", "1", "--version", "2", "--out", "o"}, "--version 2: given twice"},
      {{"r.key", "--key", "K", "--version", "1", "--expires", "0", "--out", "o"},
       "--expires 0: not a number of days from 1 to 36500"},
      {{"r.key", "--key", "K", "--version", "1", "--serial-floor", "-3", "--out", "o"},
       "--serial-floor -3: not a whole number"},
      {{"r.key", "--key", "K", "--version", "1", "--sign", "x", "--out", "o"}, "unknown option --sign"},
      {{"r.key", "--key", "K", "--version", "1", "--out"}, "--out needs a value"},
  };
  for (const auto& [args, error] : rows) EXPECT_EQ(ParseCertifyOptions(args).error, error);
}

TEST_F(KeyCertifyingTest, ProgramMakesARootKeyThatNeverSignsARelease) {
  const std::string program = std::string(std::getenv("LMU_BINARY_DIR")) + "/bin/lmpublish";
  const std::string rootFile = dir_.Path("root.key");
  const auto made = testsupport::RunProgram({program, "keygen", "--root", rootFile});
  ASSERT_EQ(made.exitCode, 0) << made.error;
  struct stat st;
  ASSERT_EQ(stat(rootFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(ReadFile(rootFile)->starts_with("lmupdate-ed25519-root-key 1\n"));
  std::string problem;
  const auto root = ReadSecretKeyFile(dir_.WPath("root.key"), problem, SecretKeyKind::Root);
  ASSERT_TRUE(root) << problem;
  EXPECT_EQ(made.output, PublicKeyText(root->publicKey) + "\n");

  fs::create_directories(dir_.Path("build"));
  WriteFile(dir_.Path("build/readme.txt"), "read me\n");
  const auto refused =
      testsupport::RunProgram({program, dir_.Path("build"), dir_.Path("out"), "--quiet", "--sign", rootFile});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.error, "lmpublish: " + rootFile +
                               ": a root key, which signs key statements only (lmpublish certify), never a release\n");
  const auto certified = testsupport::RunProgram({program, "certify", rootFile, "--key",
                                                  PublicKeyText(signing_.publicKey), "--version", "1", "--out",
                                                  dir_.Path("Update.keys")});
  EXPECT_EQ(certified.exitCode, 0) << certified.error;
  EXPECT_EQ(Chain("Update.keys").at(0).root, root->publicKey);
  const auto usage = testsupport::RunProgram({program, "certify", rootFile, "--version", "1"});
  EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
