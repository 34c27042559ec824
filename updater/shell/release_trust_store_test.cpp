#include "shell/release_trust_store.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "release/release_keys.h"
#include "test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class ReleaseTrustStoreTest : public ::testing::Test {
 protected:
  std::string Conf() const { return dir_.Path("user/QUILLON/WORKDESK.conf"); }
  void Store(const std::string& content) {
    ASSERT_TRUE(platform::CreateFolderChain(dir_.WPath("user/QUILLON")));
    testsupport::WriteFile(Conf(), content);
  }
  // Declared before the two variables, whose initialisers call dir_.Path; members are built in
  // this order and undone in reverse.
  TempDir dir_;
  ScopedEnv machine_{"XDG_CONFIG_DIRS", dir_.Path("machine")};
  ScopedEnv user_{"XDG_CONFIG_HOME", dir_.Path("user")};
};

// What cannot be read as it was written refuses every run: never a serial of
// 0 (rollback protection off) or of the maximum (every release refused).
TEST_F(ReleaseTrustStoreTest, StoredValuesAreReadStrictly) {
  const std::string digest = crypto::DigestText(crypto::Sha256Of("list"));
  struct Row {
    std::string content;
    std::optional<std::wstring> publicKey;
    std::uint64_t serial;
    bool list;
    bool refused;
  };
  // 18446744073709551615 is the largest 64-bit value and reads as itself; one more overflows
  // from_chars and is refused. In the last row the digest lacks a digit, yet the serial stays 7,
  // because it is parsed before the list and kept.
  const Row rows[] = {
      {"setup_path=/x\n", std::nullopt, 0, false, false},
      {"update_public_key=KEY\nupdate_serial=200\nupdate_release_list=" + digest + "\n", L"KEY", 200, true, false},
      {"update_serial=18446744073709551615\n", std::nullopt, 18446744073709551615ull, false, false},
      {"update_public_key=\n", L"", 0, false, false},  // blank: on, and refused as malformed
      {"update_serial=abc\n", std::nullopt, 0, false, true},
      {"update_serial=-1\n", std::nullopt, 0, false, true},
      {"update_serial=+5\n", std::nullopt, 0, false, true},
      {"update_serial=\n", std::nullopt, 0, false, true},
      {"update_serial=12 \n", std::nullopt, 0, false, true},
      {"update_serial=18446744073709551616\n", std::nullopt, 0, false, true},
      {"update_serial=7\nupdate_release_list=" + digest.substr(1) + "\n", std::nullopt, 7, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    Store(row.content);
    const ReleaseTrust trust = ReadReleaseTrust();
    EXPECT_EQ(trust.publicKey, row.publicKey);
    EXPECT_EQ(trust.lastSerial, row.serial);
    EXPECT_EQ(trust.lastList.has_value(), row.list);
    EXPECT_EQ(!trust.problem.empty(), row.refused);
  }
}

TEST_F(ReleaseTrustStoreTest, AnAcceptedReleaseIsStoredAndReadBack) {
  // The older serial must be replaced, and setup_path is there to show that storing leaves the
  // key's other values alone.
  Store("setup_path=/x\nupdate_serial=5\n");
  const crypto::Sha256Digest list = crypto::Sha256Of("release 9");
  ASSERT_TRUE(StoreAcceptedRelease(9, list));
  const ReleaseTrust trust = ReadReleaseTrust();
  EXPECT_EQ(trust.lastSerial, 9u);
  EXPECT_EQ(trust.lastList, list);
  EXPECT_EQ(trust.problem, L"");
  EXPECT_EQ(testsupport::ReadFile(Conf()).value_or("").find("setup_path=/x\n"), 0u);
}

TEST_F(ReleaseTrustStoreTest, TheRootAndKeysVersionAreReadStrictly) {
  struct Row {
    std::string content;
    std::optional<std::wstring> rootKey;
    std::uint64_t version;
    bool refused;
  };
  const Row rows[] = {
      {"update_public_key=KEY\n", std::nullopt, 0, false},
      {"update_root_key=ROOT\nupdate_keys_version=12\n", L"ROOT", 12, false},
      {"update_root_key=\n", L"", 0, false},  // blank: on, and refused as malformed
      {"update_keys_version=12\n", std::nullopt, 12, false},
      {"update_root_key=ROOT\nupdate_keys_version=x\n", L"ROOT", 0, true},
      {"update_root_key=ROOT\nupdate_keys_version=+12\n", L"ROOT", 0, true},
      {"update_root_key=ROOT\nupdate_keys_version=\n", L"ROOT", 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    Store(row.content);
    const ReleaseTrust trust = ReadReleaseTrust();
    EXPECT_EQ(trust.rootKey, row.rootKey);
    EXPECT_EQ(trust.keysVersion, row.version);
    EXPECT_EQ(trust.Verifies(), row.rootKey || row.content.starts_with("update_public_key"));
    EXPECT_EQ(!trust.problem.empty(), row.refused);
  }
}

TEST_F(ReleaseTrustStoreTest, AcceptedKeysAreStoredAndReadBack) {
  Store("setup_path=/x\nupdate_public_key=KEY\nupdate_root_key=OLD\nupdate_keys_version=3\n");
  const KeysTrust keys{crypto::GenerateEd25519Key()->publicKey, 18};
  ASSERT_TRUE(StoreAcceptedKeys(keys));
  const ReleaseTrust trust = ReadReleaseTrust();
  EXPECT_EQ(trust.rootKey, platform::Utf8ToWide(PublicKeyText(keys.root)));
  EXPECT_EQ(trust.keysVersion, 18u);
  EXPECT_EQ(trust.publicKey, L"KEY");
  EXPECT_EQ(trust.problem, L"");
}

// Nothing calls Store here, so there is no key to open; the failed call must not create the file
// either.
TEST_F(ReleaseTrustStoreTest, WithoutAKeyNothingIsStored) {
  EXPECT_FALSE(StoreAcceptedRelease(9, crypto::Sha256Of("x")));
  EXPECT_FALSE(platform::PathExists(platform::Utf8ToWide(Conf())));
}

}  // namespace
