/*
 * Tests AuthenticateRelease with a stored root and with a signing key alone, without files or
 * network. Release builds a signed Update.sig and keeps the matching Update.keys text in the
 * fixture; Check then authenticates it with a fetch that serves this text and counts the requests.
 * Release therefore has to run before Check, and a test that wants a mismatch alters the kept text
 * in between.
 */
#include "release/release_authentication.h"

#include <gtest/gtest.h>

#include "release/release_keys.h"

namespace {

// A fixed time keeps the expiry checks independent of the clock; statements and lists here expire
// 100 seconds after it.
constexpr std::int64_t kNow = 1780000000;

class ReleaseAuthenticationTest : public testing::Test {
 protected:
  KeyStatement Statement(std::uint64_t version, const crypto::Ed25519SecretKey& root,
                         std::vector<crypto::Ed25519PublicKey> keys) const {
    KeyStatement statement;
    statement.version = version;
    statement.expires = kNow + 100;
    statement.keys = std::move(keys);
    statement.root = root.publicKey;
    EXPECT_TRUE(SignKeyStatement(statement, root, nullptr));
    return statement;
  }

  // Update.sig signed by `signer`, naming `keys` (served as Update.keys) and `named` as its root.
  std::string Release(const crypto::Ed25519SecretKey& signer, const std::optional<std::string>& keys,
                      const crypto::Ed25519SecretKey& named) {
    ReleaseList list;
    list.serial = 9;
    list.expires = kNow + 100;
    // ReadReleaseBody refuses a list without the manifest, so this entry is needed although no
    // test here looks at it.
    list.files = {{"Update.ini", 3, crypto::Sha256Of("ini")}};
    // Size and digest are taken from the very text that will be served, so the two agree until a
    // test changes one.
    if (keys) list.keys = KeysReference{keys->size(), crypto::Sha256Of(*keys), named.publicKey};
    served_ = keys.value_or("");
    return *SignedReleaseText(list, signer);
  }

  AuthenticatedRelease Check(const std::string& text, const ReleaseAuthority& authority) {
    return AuthenticateRelease(text, authority, kNow, [this](const KeysReference& listed) -> std::optional<std::string> {
      // Counted before serve_ is looked at, so a failed request counts as well.
      ++fetches_;
      if (!serve_) return std::nullopt;
      // Keeps the promise of KeysFetch to return no more than the listed size.
      return served_.substr(0, listed.size);
    });
  }

  crypto::Ed25519SecretKey root_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey k1_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey k2_ = *crypto::GenerateEd25519Key();
  // Replaced by every call of Release, so tampering with it must come after that call.
  std::string served_;
  bool serve_ = true;
  int fetches_ = 0;
};

TEST_F(ReleaseAuthenticationTest, WithARootTheStatementDecidesWhichKeysSign) {
  // Lists k2_ only, while the authority below still has k1_ as its signing key; the stored root
  // has to override that key.
  const std::string v2 = KeyChainText({Statement(2, root_, {k2_.publicKey})});
  const ReleaseAuthority authority{k1_.publicKey, KeysTrust{root_.publicKey, 1}};
  const AuthenticatedRelease rotated = Check(Release(k2_, v2, root_), authority);
  ASSERT_TRUE(rotated.list) << rotated.problem;
  ASSERT_TRUE(rotated.statement);
  EXPECT_EQ(rotated.statement->version, 2u);
  EXPECT_EQ(rotated.list->serial, 9u);
  EXPECT_EQ(fetches_, 1);
  // The retired key, though it is update_public_key.
  const AuthenticatedRelease retired = Check(Release(k1_, v2, root_), authority);
  EXPECT_FALSE(retired.list);
  EXPECT_EQ(retired.problem, "Update.sig: not signed by a key that Update.keys (version 2) lists");
  // Signed by update_public_key and naming no statement, this would pass for a client without a
  // root. With one it is refused.
  const AuthenticatedRelease bare = Check(Release(k1_, std::nullopt, root_), authority);
  EXPECT_FALSE(bare.list);
  EXPECT_EQ(bare.problem, "Update.sig: names no Update.keys; with update_root_key every release needs a key statement");
}

TEST_F(ReleaseAuthenticationTest, AStatementThatIsNotTheListedOneOrTooLargeIsRefused) {
  const std::string v2 = KeyChainText({Statement(2, root_, {k2_.publicKey})});
  const ReleaseAuthority authority{std::nullopt, KeysTrust{root_.publicKey, 0}};
  const std::string text = Release(k2_, v2, root_);
  // Byte 40 lies in the expiry, where 1780000100 becomes 1780001100. The length stays the same and
  // the text still reads well, so it is the digest that gives the change away.
  served_[40] ^= 1;
  EXPECT_EQ(Check(text, authority).problem, "Update.keys is not the one Update.sig lists");
  serve_ = false;
  EXPECT_EQ(Check(text, authority).problem, "Update.keys cannot be had");
  // Both checks above made a request, so the count starts anew for the one that must make none.
  fetches_ = 0;
  // One byte over the limit. The content is no key statement, but the listed size is refused
  // before that could matter.
  const std::string huge = Release(k2_, std::string(kMaxKeysSize + 1, 'k'), root_);
  EXPECT_EQ(Check(huge, authority).problem, "Update.keys: Update.sig lists 16777217 bytes, more than the 16777216 allowed");
  EXPECT_EQ(fetches_, 0);
}

// Anyone may make a root: a client with its own ignores the one Update.sig names.
TEST_F(ReleaseAuthenticationTest, AClientWithARootIgnoresAnIntroduction) {
  const crypto::Ed25519SecretKey thief = *crypto::GenerateEd25519Key();
  // A statement in good order under its own root, listing the key that signed the release. Only
  // the client's stored root stands against it.
  const std::string own = KeyChainText({Statement(1, thief, {k1_.publicKey})});
  const AuthenticatedRelease read = Check(Release(k1_, own, thief), {k1_.publicKey, KeysTrust{root_.publicKey, 1}});
  EXPECT_FALSE(read.list);
  EXPECT_EQ(read.problem, "Update.keys: no statement is signed by the stored root " + PublicKeyText(root_.publicKey) +
                              ": a change of root is missing");
}

TEST_F(ReleaseAuthenticationTest, WithASigningKeyAloneAStatementListingItIntroducesItsRoot) {
  const ReleaseAuthority authority{k1_.publicKey, std::nullopt};
  const AuthenticatedRelease plain = Check(Release(k1_, std::nullopt, root_), authority);
  ASSERT_TRUE(plain.list) << plain.problem;
  EXPECT_FALSE(plain.statement);
  EXPECT_EQ(fetches_, 0);  // no statement, no request
  const AuthenticatedRelease introduced =
      Check(Release(k1_, KeyChainText({Statement(3, root_, {k1_.publicKey, k2_.publicKey})}), root_), authority);
  ASSERT_TRUE(introduced.statement) << introduced.problem;
  EXPECT_EQ(introduced.statement->root, root_.publicKey);
  EXPECT_EQ(introduced.statement->version, 3u);
  // The signature by k1_ holds and the chain is sound; what fails is that the statement leaves out
  // the key that signed the release.
  const AuthenticatedRelease unlisted =
      Check(Release(k1_, KeyChainText({Statement(3, root_, {k2_.publicKey})}), root_), authority);
  EXPECT_FALSE(unlisted.list);
  EXPECT_EQ(unlisted.problem, "Update.keys: version 3 does not list update_public_key, which signed Update.sig");
  const AuthenticatedRelease other = Check(Release(k2_, std::nullopt, root_), authority);
  EXPECT_EQ(other.problem, "Update.sig: the signature does not match the release key");
}

}  // namespace
