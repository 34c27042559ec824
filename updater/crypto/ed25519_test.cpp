/*
 * Checks signing against a fixed published vector, then uses fresh keys to show that another key,
 * an altered message or an altered signature fails, and last tries the message limit from both
 * sides.
 */
#include "crypto/ed25519.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes two digits per byte, so "d7" becomes 215. The text must hold at least 2 * N digits, as its
// length is not checked.
template <std::size_t N>
std::array<unsigned char, N> FromHex(const char* hex) {
  std::array<unsigned char, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  return out;
}

// The first test vector of RFC 8032: a key and its signature of the empty message.
crypto::Ed25519SecretKey Rfc8032Key() {
  crypto::Ed25519SecretKey key;
  key.seed = FromHex<32>("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  key.publicKey = FromHex<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  return key;
}

TEST(Ed25519, SignsTheStandardTestVector) {
  // Ed25519 signatures are deterministic, which is why the result can be compared byte for byte.
  const auto signature = crypto::SignEd25519(Rfc8032Key(), "");
  ASSERT_TRUE(signature);
  EXPECT_EQ(*signature, FromHex<64>("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
  EXPECT_TRUE(crypto::VerifyEd25519(Rfc8032Key().publicKey, "", *signature));
}

TEST(Ed25519, NewKeysSignAndAnyChangeBreaksTheSignature) {
  const auto key = crypto::GenerateEd25519Key();
  const auto other = crypto::GenerateEd25519Key();
  ASSERT_TRUE(key && other);
  // Equal keys would mean that the random source repeats itself.
  EXPECT_NE(key->publicKey, other->publicKey);
  const std::string message = "serial 12\nfile 3 abc Update.ini\n";
  const auto signature = crypto::SignEd25519(*key, message);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(crypto::VerifyEd25519(key->publicKey, message, *signature));

  EXPECT_FALSE(crypto::VerifyEd25519(other->publicKey, message, *signature));
  std::string changed = message;
  // Index 8 is the 2 of "serial 12", so the message now says 13.
  changed[8] = '3';
  EXPECT_FALSE(crypto::VerifyEd25519(key->publicKey, changed, *signature));
  auto flipped = *signature;
  // Byte 40 lies in the second half, s; a single flipped bit there must be enough.
  flipped[40] ^= 1;
  EXPECT_FALSE(crypto::VerifyEd25519(key->publicKey, message, flipped));
}

TEST(Ed25519, MessagesTooLongForTheLibraryAreRefusedNotCorrupted) {
  const auto key = crypto::GenerateEd25519Key();
  const std::string longest(crypto::kMaxEd25519Message, 'x');
  const auto signature = crypto::SignEd25519(*key, longest);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(crypto::VerifyEd25519(key->publicKey, longest, *signature));
  // 16384 bytes still pass above; one more is refused before the library is given the message.
  EXPECT_FALSE(crypto::SignEd25519(*key, longest + "x"));
  EXPECT_FALSE(crypto::VerifyEd25519(key->publicKey, longest + "x", *signature));
}

}  // namespace
