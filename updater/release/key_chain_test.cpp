#include "release/key_chain.h"

#include <gtest/gtest.h>

#include "release/release_keys.h"

namespace {

constexpr std::int64_t kNow = 1780000000;

class KeyChainTest : public testing::Test {
 protected:
  KeyStatement Statement(std::uint64_t version, const crypto::Ed25519SecretKey& root,
                         const crypto::Ed25519SecretKey* previous = nullptr, std::int64_t expires = kNow + 100) const {
    KeyStatement statement;
    statement.version = version;
    statement.expires = expires;
    statement.keys = {signing_.publicKey};
    statement.root = root.publicKey;
    if (previous) statement.previousRoot = previous->publicKey;
    EXPECT_TRUE(SignKeyStatement(statement, root, previous));
    return statement;
  }

  crypto::Ed25519SecretKey r1_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey r2_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey r3_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey signing_ = *crypto::GenerateEd25519Key();
};

TEST_F(KeyChainTest, ClientsAtAnyRootOfTheChainReachTheStatementInForce) {
  // R1 -> R2 -> R3, then a routine statement of R3; a client that skipped
  // releases starts wherever its root is.
  const std::vector<KeyStatement> chain = {Statement(2, r2_, &r1_), Statement(3, r3_, &r2_), Statement(6, r3_)};
  for (const auto& [root, version] : {std::pair{&r1_, 1u}, {&r2_, 2u}, {&r3_, 3u}, {&r3_, 6u}, {&r1_, 0u}}) {
    const ChainWalk walk = FollowKeyChain(chain, {root->publicKey, version}, kNow);
    ASSERT_TRUE(walk.inForce) << walk.problem;
    EXPECT_EQ(walk.inForce->version, 6u);
    EXPECT_EQ(walk.inForce->root, r3_.publicKey);
  }
}

TEST_F(KeyChainTest, AttacksOnTheChainAreRefusedWithTheirCheck) {
  const crypto::Ed25519SecretKey notRoot = *crypto::GenerateEd25519Key();
  const std::string r1 = PublicKeyText(r1_.publicKey);
  KeyStatement forgedChange = Statement(2, r2_, &r1_);
  forgedChange.previousSignature = Statement(2, r2_, &r3_).previousSignature;  // R3 signed, not R1
  KeyStatement badSignature = Statement(4, r1_);
  badSignature.signature = Statement(4, notRoot).signature;
  struct Row {
    const char* what;
    std::vector<KeyStatement> chain;
    std::uint64_t version;
    std::string problem;
  };
  const Row rows[] = {
      {"signed by a key that is not the root", {Statement(4, notRoot)}, 1,
       "Update.keys: no statement is signed by the stored root " + r1 + ": a change of root is missing"},
      {"a wrong signature under the stored root", {badSignature}, 1,
       "Update.keys: version 4 is not signed by the root " + r1},
      {"an older statement replayed", {Statement(4, r1_)}, 5,
       "Update.keys: version 4 is older than the accepted version 5"},
      {"past its expiry", {Statement(4, r1_, nullptr, kNow)}, 1, "Update.keys: version 4 expired (Unix time " +
                                                                    std::to_string(kNow) + ")"},
      {"a chain with R2 missing", {Statement(3, r3_, &r2_), Statement(6, r3_)}, 1,
       "Update.keys: no statement is signed by the stored root " + r1 + ": a change of root is missing"},
      {"a change of root signed by the new root alone", {forgedChange}, 1,
       "Update.keys: version 2 is not signed by the root " + r1 + " and the new one"},
      {"an old change of root taking the client off the root", {Statement(2, r2_, &r1_), Statement(9, r2_)}, 3,
       "Update.keys: version 2 changes the root but is not above the accepted 3"},
  };
  for (const Row& row : rows) {
    const ChainWalk walk = FollowKeyChain(row.chain, {r1_.publicKey, row.version}, kNow);
    EXPECT_FALSE(walk.inForce) << row.what;
    EXPECT_EQ(walk.problem, row.problem) << row.what;
  }
}

// History may be expired; only the statement in force must not be.
TEST_F(KeyChainTest, OnlyTheStatementInForceMustBeUnexpiredAndOfTheAcceptedVersionOrAbove) {
  const std::vector<KeyStatement> chain = {Statement(2, r2_, &r1_, kNow - 1000), Statement(5, r2_)};
  EXPECT_TRUE(FollowKeyChain(chain, {r1_.publicKey, 1}, kNow).inForce);
  const ChainWalk same = FollowKeyChain(chain, {r2_.publicKey, 5}, kNow);
  ASSERT_TRUE(same.inForce) << same.problem;  // the same statement in every release
  EXPECT_EQ(same.inForce->version, 5u);
  EXPECT_FALSE(FollowKeyChain(chain, {r2_.publicKey, 5}, kNow + 100).inForce);
}

}  // namespace
