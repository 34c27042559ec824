/*
 * Checks the spread and the stability of rollout buckets, and the form of identifiers. The groups
 * come from hashed seeds and fixed manifests, so those results repeat exactly in every run; only
 * the test of NewInstallId draws random bytes.
 */
#include "release/rollout_share.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// Installations with their own identifiers, the same in every run of the test.
std::vector<std::string> Installations(std::size_t count, const std::string& seed) {
  std::vector<std::string> ids;
  // A digest's text is 64 hexadecimal digits, so its first 32 have the form of an identifier.
  for (std::size_t i = 0; i < count; ++i)
    ids.push_back(crypto::DigestText(crypto::Sha256Of(seed + std::to_string(i))).substr(0, kInstallIdDigits));
  return ids;
}

// Applies the rule of a staged release: an installation is in while its bucket is below the share.
std::set<std::string> TakingAt(const std::vector<std::string>& ids, const crypto::Sha256Digest& manifest,
                               unsigned share) {
  std::set<std::string> in;
  for (const std::string& id : ids)
    if (RolloutBucket(id, manifest) < share) in.insert(id);
  return in;
}

const crypto::Sha256Digest kManifest = crypto::Sha256Of("task\r\nsrc=lumora.exe\r\n");

TEST(RolloutShareTest, FiftyInstallationsThroughAStagedRollout) {
  const std::vector<std::string> ids = Installations(50, "installation ");
  const std::set<std::string> at30 = TakingAt(ids, kManifest, 30);
  // About 15 of 50 are expected at 30 percent; the bounds allow 8 either way for so small a group.
  EXPECT_GE(at30.size(), 7u);
  EXPECT_LE(at30.size(), 23u);
  const std::set<std::string> at60 = TakingAt(ids, kManifest, 60);
  // Widening must not drop anyone: a bucket below 30 is also below 60.
  for (const std::string& id : at30) EXPECT_TRUE(at60.contains(id)) << id;
  EXPECT_GT(at60.size(), at30.size());
  EXPECT_TRUE(TakingAt(ids, kManifest, 0).empty());
  // Buckets end at 99, so a share of 100 takes everyone and 0 nobody.
  EXPECT_EQ(TakingAt(ids, kManifest, 100).size(), ids.size());
}

TEST(RolloutShareTest, BucketsSpreadEvenly) {
  std::array<unsigned, kRolloutBuckets> counts{};
  constexpr unsigned kIds = 20000;
  for (const std::string& id : Installations(kIds, "spread ")) ++counts[RolloutBucket(id, kManifest)];
  // Chi-square with 99 degrees of freedom: above 160 happens by chance less than once in 10000.
  double chiSquare = 0;
  // 200 identifiers for each bucket.
  const double expected = static_cast<double>(kIds) / kRolloutBuckets;
  for (unsigned count : counts) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 160.0);
}

TEST(RolloutShareTest, EachReleaseDrawsItsOwnGroup) {
  const std::vector<std::string> ids = Installations(2000, "groups ");
  const std::set<std::string> first = TakingAt(ids, kManifest, 30);
  // Only the manifest differs, so any change in the group comes from it.
  const std::set<std::string> second = TakingAt(ids, crypto::Sha256Of("task\r\nsrc=other.dll\r\n"), 30);
  std::size_t both = 0;
  for (const std::string& id : first) both += second.contains(id);
  // Independent groups share about 0.3 of each other (180 of 600), the same group all.
  EXPECT_GT(both, 120u);
  EXPECT_LT(both, 240u);
}

TEST(RolloutShareTest, NewIdentifiersAreWellFormedAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::optional<std::string> id = NewInstallId();
    ASSERT_TRUE(id);
    EXPECT_TRUE(IsInstallId(*id)) << *id;
    seen.insert(*id);
  }
  // The set drops repeats, so 100 entries mean that no two identifiers were equal.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(RolloutShareTest, OnlyThirtyTwoLowerCaseHexDigitsAreAnIdentifier) {
  const std::string good = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(IsInstallId(good));
  // In order: empty, one digit short, one too many, upper case, a letter past f, a leading blank.
  for (const std::string& bad : std::vector<std::string>{"", good.substr(1), good + "0", "0123456789ABCDEF0123456789abcdef",
                                 "0123456789abcdeg0123456789abcdef", " 123456789abcdef0123456789abcdef"})
    EXPECT_FALSE(IsInstallId(bad)) << bad;
}

}  // namespace
