/*
 * Compares digests with known values, then piecewise hashing with hashing in one go, and checks
 * that the text form reads back while near misses are refused.
 */
#include "crypto/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sha256, KnownDigests) {
  // Also shows that the library came up, since the all-zero digest of a failed set-up would not
  // match.
  EXPECT_EQ(crypto::DigestText(crypto::Sha256Of("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(crypto::DigestText(crypto::Sha256Of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, PiecesGiveTheDigestOfTheWholeAndResetStartsOver) {
  std::string data;
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>(i * 7));
  crypto::Sha256 hash;
  hash.Update("garbage", 7);
  hash.Reset();
  // 4093 is no multiple of SHA-256's 64-byte block, so pieces end inside blocks; the last one has
  // 1768 bytes.
  for (std::size_t at = 0; at < data.size(); at += 4093)
    hash.Update(data.data() + at, std::min<std::size_t>(4093, data.size() - at));
  EXPECT_EQ(hash.Finish(), crypto::Sha256Of(data));
  // No Reset here: Finish must have started over by itself.
  hash.Update("abc", 3);
  EXPECT_EQ(hash.Finish(), crypto::Sha256Of("abc"));
}

TEST(Sha256, DigestTextReadsBackAndNothingElseDoes) {
  const crypto::Sha256Digest digest = crypto::Sha256Of("abc");
  EXPECT_EQ(crypto::ParseDigestText(crypto::DigestText(digest)), digest);
  const std::string text = crypto::DigestText(digest);
  // In turn: a digit short, a digit too many, capitals, a letter beyond f, a leading space at the
  // right length, and nothing at all.
  for (const std::string& bad : {text.substr(1), text + "0", std::string(64, 'A'), std::string(63, 'a') + "g",
                                 std::string(" ") + text.substr(1), std::string()})
    EXPECT_EQ(crypto::ParseDigestText(bad), std::nullopt) << bad;
}

}  // namespace
