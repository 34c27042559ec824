/*
 * Writes freshly generated keys as text, reads them back, and checks that damaged, mixed or
 * foreign texts give no key.
 */
#include "release/release_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ReleaseKeys, SecretKeyFileReadsBackAndSigns) {
  const auto key = crypto::GenerateEd25519Key();
  const std::string text = SecretKeyFileText(*key);
  EXPECT_TRUE(text.starts_with("lmupdate-ed25519-secret-key 1\n"));
  const auto read = ParseSecretKeyFile(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->seed, key->seed);
  EXPECT_EQ(read->publicKey, key->publicKey);
}

TEST(ReleaseKeys, DamagedOrMismatchedSecretKeyFilesAreRefused) {
  const auto key = crypto::GenerateEd25519Key();
  const auto other = crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey mixed = *key;
  mixed.publicKey = other->publicKey;  // halves of two different keys
  std::string text = SecretKeyFileText(*key);
  EXPECT_FALSE(ParseSecretKeyFile(SecretKeyFileText(mixed)));
  // Cuts the line end and five Base64 characters; the 83 left of 88 are not whole groups of four.
  EXPECT_FALSE(ParseSecretKeyFile(text.substr(0, text.size() - 6)));
  // A public key's text lacks the header line.
  EXPECT_FALSE(ParseSecretKeyFile(PublicKeyText(key->publicKey)));
  EXPECT_FALSE(ParseSecretKeyFile(""));
}

TEST(ReleaseKeys, PublicKeyTextIsOneBase64LineOfThirtyTwoBytes) {
  const auto key = crypto::GenerateEd25519Key();
  const std::string text = PublicKeyText(key->publicKey);
  // 32 bytes make eleven groups of three, the last one short, and so 11 * 4 = 44 characters.
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(ParsePublicKey(" " + text + "\r\n"), key->publicKey);
  // Forty characters are valid Base64 but hold only 30 bytes.
  EXPECT_FALSE(ParsePublicKey(text.substr(0, 40)));
  // The first copy's "=" now stands in the middle, where padding is refused.
  EXPECT_FALSE(ParsePublicKey(text + text));
  EXPECT_FALSE(ParsePublicKey(""));
}

}  // namespace
