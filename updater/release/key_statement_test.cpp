/*
 * Tests how chains of key statements are written, read back and refused. The fixture signs
 * statements with keys made afresh for each test, KeyChainText turns them into text and
 * ReadKeyChain takes that text apart again. Because the reader leaves signatures to its caller, a
 * test that cares about them asks SignaturesHold itself. Malformed text is written out by hand and
 * signed where needed, so that a refusal can be pinned to one line and one message.
 */
#include "release/key_statement.h"

#include <gtest/gtest.h>

#include "release/release_keys.h"
#include "release/signed_text.h"

namespace {

// The keys are random, so expected texts are put together from the keys at run time instead of
// being stored as literals.
class KeyStatementTest : public testing::Test {
 protected:
  // Passing `previous` makes the statement a change of root, which both keys then sign; without it
  // the statement stays under `root`.
  KeyStatement Statement(std::uint64_t version, const crypto::Ed25519SecretKey& root,
                         const crypto::Ed25519SecretKey* previous = nullptr) const {
    KeyStatement statement;
    statement.version = version;
    statement.expires = 1800000000;
    statement.keys = {signing_.publicKey, other_.publicKey};
    statement.root = root.publicKey;
    if (previous) statement.previousRoot = previous->publicKey;
    // Signing comes last because the signature covers the fields set above. A test that alters a
    // field afterwards has to sign again.
    EXPECT_TRUE(SignKeyStatement(statement, root, previous));
    return statement;
  }

  // `body` signed by `root` as certify signs, whatever it holds.
  std::string Signed(const std::string& body) const {
    // The key is root1_ even when the body names another root, which does no harm here since
    // ReadKeyChain checks no signature. `body` must end in a line end, or the signature would run
    // on from its last line.
    return body + "signature " + SignatureText(*crypto::SignEd25519(root1_, SignedDigestOf(body))) + "\n";
  }

  crypto::Ed25519SecretKey root1_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey root2_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey signing_ = *crypto::GenerateEd25519Key();
  crypto::Ed25519SecretKey other_ = *crypto::GenerateEd25519Key();
};

TEST_F(KeyStatementTest, WrittenChainReadsBackWithItsSignatures) {
  KeyStatement first = Statement(3, root1_);
  // The floor is one of the signed lines, so setting it outdates the signature that Statement
  // made. Without the second signing, SignaturesHold would fail for this statement below.
  first.serialFloor = 1700000000;
  ASSERT_TRUE(SignKeyStatement(first, root1_, nullptr));
  const std::vector<KeyStatement> chain = {first, Statement(4, root2_, &root1_)};
  const std::string text = KeyChainText(chain);
  // Only the start is compared, since the signature differs with each run's keys. With no previous
  // root, the signature line follows the root line directly.
  EXPECT_TRUE(text.starts_with("lmupdate-keys 1\nversion 3\nexpires 1800000000\nserial-floor 1700000000\nkey " +
                               PublicKeyText(signing_.publicKey) + "\nkey " + PublicKeyText(other_.publicKey) +
                               "\nroot " + PublicKeyText(root1_.publicKey) + "\nsignature "));
  EXPECT_NE(text.find("\nprevious-root " + PublicKeyText(root1_.publicKey) + "\nsignature "), std::string::npos);
  const ReadKeysResult read = ReadKeyChain(text);
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.chain.size(), 2u);
  EXPECT_EQ(read.chain[0].serialFloor, 1700000000u);
  EXPECT_EQ(read.chain[0].keys, first.keys);
  EXPECT_FALSE(read.chain[0].previousRoot);
  EXPECT_EQ(read.chain[1].version, 4u);
  EXPECT_EQ(read.chain[1].root, root2_.publicKey);
  EXPECT_EQ(read.chain[1].previousRoot, root1_.publicKey);
  EXPECT_FALSE(read.chain[1].serialFloor);
  EXPECT_TRUE(read.chain[0].SignaturesHold());
  EXPECT_TRUE(read.chain[1].SignaturesHold());
  EXPECT_TRUE(read.chain[1].Lists(other_.publicKey));
  // root2_ signs this statement but is not one of its signing keys, so Lists must look at the key
  // lines alone.
  EXPECT_FALSE(read.chain[1].Lists(root2_.publicKey));
  // Writing what was read gives the same bytes, so reading loses nothing that the file holds.
  EXPECT_EQ(KeyChainText(read.chain), text);
}

// A change of root is signed by both roots: either signature alone fails.
TEST_F(KeyStatementTest, EveryChangedByteBreaksASignatureOrTheFormat) {
  // A chain may open with a change of root, as there is no statement before it to compare with.
  // This one carries both optional lines for the old root, so the loop reaches them too.
  const std::string text = KeyChainText({Statement(4, root2_, &root1_)});
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    // Flipping the lowest bit often leaves the text well formed: "version 4" becomes "version 5",
    // which reads without a problem and is caught only by the signatures. A line end turns into
    // 0x0B and breaks the format instead.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const ReadKeysResult read = ReadKeyChain(changed);
    // The order of the test matters: chain[0] exists only when there is no problem.
    EXPECT_TRUE(!read.problem.empty() || !read.chain[0].SignaturesHold()) << "byte " << at;
  }
  KeyStatement onlyNew = Statement(4, root2_, &root1_);
  // Puts the new root's signature where the old root's belongs, as someone holding only the new
  // root could do. The root's own signature still holds, so only the full check notices.
  onlyNew.previousSignature = onlyNew.signature;
  EXPECT_TRUE(onlyNew.RootSignatureHolds());
  EXPECT_FALSE(onlyNew.SignaturesHold());
  EXPECT_FALSE(SignKeyStatement(onlyNew, root2_, nullptr));  // names a previous root it is not signed by
  EXPECT_FALSE(SignKeyStatement(onlyNew, root1_, &root1_));  // not its root
}

TEST_F(KeyStatementTest, MalformedStatementsAreRefusedWithTheirLine) {
  const std::string key = PublicKeyText(signing_.publicKey);
  const std::string root = PublicKeyText(root1_.publicKey);
  const std::string head = "lmupdate-keys 1\nversion 2\nexpires 1800000000\n";
  const std::string tail = "key " + key + "\nroot " + root + "\n";
  const std::pair<std::string, std::string> rows[] = {
      {"", "Update.keys: empty"},
      {"lmupdate-keys 2\nversion 2\n", "Update.keys: format 2 is not known to this updater"},
      {"lmupdate-release 2\nserial 5\n", "Update.keys: line 1 does not begin a key statement"},
      {"lmupdate-keys 1", "Update.keys: truncated"},
      {"lmupdate-keys 1\nversion 2\nexpires 1800000000\nkey " + key, "Update.keys: truncated"},
      {"lmupdate-keys 1\nexpires 1800000000\nversion 2\n" + tail, "Update.keys: line 2 is malformed"},
      {"lmupdate-keys 1\nversion 02\nexpires 1800000000\n" + tail, "Update.keys: line 2 is malformed"},
      {"lmupdate-keys 1\nversion -2\nexpires 1800000000\n" + tail, "Update.keys: line 2 is malformed"},
      // A signed number reads back as another text: "-0854746195" as -854746195.
      {"lmupdate-keys 1\nversion 2\nexpires -0854746195\n" + tail, "Update.keys: line 3 is malformed"},
      {"lmupdate-keys 1\nversion 2\nexpires -5\n" + tail, "Update.keys: line 3 is malformed"},
      {"lmupdate-keys 1\nversion 2\nexpires +5\n" + tail, "Update.keys: line 3 is malformed"},
      {"lmupdate-keys 1\nversion 2 \nexpires 1800000000\n" + tail, "Update.keys: line 2 is malformed"},
      {"lmupdate-keys 1\nversion 2\r\nexpires 1800000000\n" + tail, "Update.keys: line 2 is malformed"},
      {head + "root " + root + "\n", "Update.keys: line 4 is malformed"},  // no key
      {head + "key " + key + "\nkey " + key + "\nroot " + root + "\n", "Update.keys: line 5 is malformed"},
      {head + "key " + key.substr(1) + "\nroot " + root + "\n", "Update.keys: line 4 is malformed"},
      {head + "key  " + key + "\nroot " + root + "\n", "Update.keys: line 4 is malformed"},
      {head + tail + "serial-floor 5\n", "Update.keys: line 6 is malformed"},
      {head + "serial-floor 05\n" + tail, "Update.keys: line 4 is malformed"},
      {head + tail + "previous-root " + root + "\n", "Update.keys: line 6 is malformed"},  // itself
      {head + tail + "future x\n", "Update.keys: line 6 is malformed"},
      {head + tail + "signature " + std::string(86, 'A') + "==\nprevious-signature x\n",
       "Update.keys: line 7 does not begin a key statement"},
  };
  for (const auto& [body, problem] : rows) {
    // Unsigned bodies that end with the root1_ key and a line end get a signature, so that the
    // reader meets the row's own fault and not a missing signature. The others go in as they
    // stand, among them the rows that expect "truncated".
    const ReadKeysResult read = ReadKeyChain(body.find("signature") == std::string::npos && body.ends_with(root + "\n")
                                                 ? Signed(body)
                                                 : body);
    EXPECT_TRUE(read.chain.empty()) << body;
    EXPECT_EQ(read.problem, problem) << body;
  }
  // The same head and tail without a fault are accepted, which shows that the rows fail through
  // what each one changes.
  EXPECT_EQ(ReadKeyChain(Signed(head + tail)).problem, "");
  // A change of root without the old root's signature is cut short.
  EXPECT_EQ(ReadKeyChain(Signed(head + tail + "previous-root " + PublicKeyText(root2_.publicKey) + "\n")).problem,
            "Update.keys: truncated");
}

TEST_F(KeyStatementTest, EachStatementFollowsFromTheOneBefore) {
  const crypto::Ed25519SecretKey root3 = *crypto::GenerateEd25519Key();
  // `two` and `three` each name the root before them as previous root, while `routine` keeps root3
  // and so names none. Its version jumps from 3 to 5, which is allowed because versions need only
  // rise.
  const KeyStatement one = Statement(1, root1_), two = Statement(2, root2_, &root1_);
  const KeyStatement three = Statement(3, root3, &root2_), routine = Statement(5, root3);
  EXPECT_EQ(ReadKeyChain(KeyChainText({one, two, three, routine})).chain.size(), 4u);
  // A file may start in the middle of the history: nothing precedes `two`, so its previous root is
  // not compared with anything.
  EXPECT_EQ(ReadKeyChain(KeyChainText({two, three})).chain.size(), 2u);
  // Each row breaks a single rule. In the first two the versions rise but the root does not
  // connect, as `three` comes from root2_ and `one` ends at root1_. In the last two the roots
  // connect but the version repeats, 2 after 2 and 5 after 5.
  const std::pair<std::vector<KeyStatement>, std::string> rows[] = {
      {{one, three}, "Update.keys: statement 2 (version 3) does not follow from the root before it: a change of root "
                     "is missing"},
      {{one, routine}, "Update.keys: statement 2 (version 5) does not follow from the root before it: a change of "
                       "root is missing"},
      {{two, Statement(2, root3, &root2_)}, "Update.keys: statement 2 (version 2) is not above the one before"},
      {{three, routine, routine}, "Update.keys: statement 3 (version 5) is not above the one before"},
  };
  for (const auto& [chain, problem] : rows) {
    const ReadKeysResult read = ReadKeyChain(KeyChainText(chain));
    EXPECT_TRUE(read.chain.empty()) << problem;
    EXPECT_EQ(read.problem, problem);
  }
}

}  // namespace
