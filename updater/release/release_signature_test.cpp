/*
 * Checks the writer and the reader of Update.sig against each other and against texts put together
 * by hand. The fixture supplies a key and a small list; a test either reads back what
 * SignedReleaseText wrote, or builds a body of its own and passes it through Signed, so that the
 * reader gets past the signature and has to judge the lines themselves. Refusals are compared by
 * their exact problem text, line number included. The last test needs no key, as it calls
 * SplitSignedRelease directly.
 */
#include "release/release_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "log/outside_text.h"
#include "release/base64.h"

namespace {

// GoogleTest builds a new fixture for each test, so a test may change list_ without affecting the
// next. The key is newly generated each time, so no expected signature can be written down as a
// literal.
class ReleaseSignatureTest : public testing::Test {
 protected:
  void SetUp() override {
    key_ = *crypto::GenerateEd25519Key();
    list_.serial = 1765800000;
    list_.expires = 1768392000;
    // The package name is the content name plus .acm, which lets a test show that the two lists
    // are searched separately. The Chinese name takes UTF-8 through writing and reading.
    // Update.ini has to be present or the reader refuses the list.
    list_.files = {{"Update.ini", 812, crypto::Sha256Of("manifest")},
                   {"说明.txt.acm", 90, crypto::Sha256Of("package")}};
    list_.contents = {{"说明.txt", 120, crypto::Sha256Of("content")}};
  }

  // `body` signed as lmpublish would sign it, whatever it holds.
  std::string Signed(const std::string& body) const {
    // The signature covers the 32 digest bytes, not the body. Signing the body itself would end in
    // a signature mismatch and hide the parsing problem a test is after.
    const crypto::Sha256Digest digest = crypto::Sha256Of(body);
    const auto signature =
        crypto::SignEd25519(key_, {reinterpret_cast<const char*>(digest.data()), digest.size()});
    // The body has to end in a newline, since the signature tag must begin a line of its own.
    return body + "signature " + Base64Encode({reinterpret_cast<const char*>(signature->data()), signature->size()}) +
           "\n";
  }

  crypto::Ed25519SecretKey key_;
  ReleaseList list_;
};

TEST_F(ReleaseSignatureTest, WrittenListReadsBack) {
  const std::string text = *SignedReleaseText(list_, key_);
  // The file line directly after the expiry also shows that a full rollout, the default, writes no
  // rollout line.
  EXPECT_TRUE(text.starts_with("lmupdate-release 2\nserial 1765800000\nexpires 1768392000\nfile 812 "));
  // The newlines at both ends pin the whole line, so an extra field or a stray blank would fail
  // here.
  EXPECT_NE(text.find("\ncontent 120 " + crypto::DigestText(crypto::Sha256Of("content")) + " 说明.txt\n"),
            std::string::npos);
  const ReadReleaseResult read = ReadSignedRelease(text, key_.publicKey);
  ASSERT_TRUE(read.list) << read.problem;
  EXPECT_EQ(read.list->serial, list_.serial);
  EXPECT_EQ(read.list->expires, list_.expires);
  ASSERT_EQ(read.list->files.size(), 2u);
  const SignedFile* package = read.list->Find("说明.txt.acm");
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->size, 90u);
  EXPECT_EQ(package->sha256, crypto::Sha256Of("package"));
  const SignedFile* content = read.list->FindContent("说明.txt");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->size, 120u);
  EXPECT_EQ(content->sha256, crypto::Sha256Of("content"));
  EXPECT_EQ(read.list->FindContent("说明.txt.acm"), nullptr);  // packages and contents are apart
  EXPECT_EQ(read.list->Find("说明.txt"), nullptr);
  // The digest is that of the signed bytes.
  EXPECT_EQ(read.list->digest, crypto::Sha256Of(text.substr(0, text.rfind("signature "))));
}

// Lines of tags a later format adds are signed like the rest and skipped by
// this reader; they still change the list's digest.
TEST_F(ReleaseSignatureTest, LinesOfUnknownTagsAreSkipped) {
  const std::string text = *SignedReleaseText(list_, key_);
  // Searching from the end finds the signature line's own tag, because the Base64 after it holds
  // no blank. What is left is exactly the signed bytes, ready to be extended and signed again.
  const std::string body = text.substr(0, text.rfind("signature "));
  const ReadReleaseResult plain = ReadSignedRelease(text, key_.publicKey);
  // The added line comes after the expiry, where unknown tags are allowed; the same kind of line
  // before it is refused, as the malformed rows below show.
  const ReadReleaseResult extended = ReadSignedRelease(Signed(body + "delta-from 7 aa bb x.acm\n"), key_.publicKey);
  ASSERT_TRUE(extended.list) << extended.problem;
  EXPECT_EQ(extended.list->files.size(), plain.list->files.size());
  EXPECT_EQ(extended.list->contents.size(), plain.list->contents.size());
  EXPECT_NE(extended.list->digest, plain.list->digest);
}

// The share of a staged release: written below 100 only, read from 0 to 100.
TEST_F(ReleaseSignatureTest, RolloutShareReadsBack) {
  struct Row {
    unsigned share;
    bool written;
  };
  // Share 0 has to be written out: it means no installation, while a missing line means all of
  // them.
  for (const Row row : {Row{0, true}, Row{1, true}, Row{30, true}, Row{99, true}, Row{100, false}}) {
    list_.rollout = row.share;
    const std::string text = *SignedReleaseText(list_, key_);
    EXPECT_EQ(text.find("\nrollout ") != std::string::npos, row.written) << row.share;
    const ReadReleaseResult read = ReadSignedRelease(text, key_.publicKey);
    ASSERT_TRUE(read.list) << read.problem;
    EXPECT_EQ(read.list->rollout, row.share);
  }
  // The writer leaves the line out at 100, so an explicit "rollout 100" can only be tested with a
  // body built by hand.
  const std::string head = "lmupdate-release 2\nserial 5\nexpires 9\n";
  const std::string ini = "file 3 " + std::string(64, 'a') + " Update.ini\n";
  const ReadReleaseResult everyone = ReadSignedRelease(Signed(head + ini + "rollout 100\n"), key_.publicKey);
  ASSERT_TRUE(everyone.list) << everyone.problem;
  EXPECT_EQ(everyone.list->rollout, kFullRollout);
  EXPECT_EQ(ReadSignedRelease(Signed(head + ini), key_.publicKey).list->rollout, kFullRollout);
}

// The keys line names Update.keys and its root; older readers skip it.
TEST_F(ReleaseSignatureTest, TheKeysLineNamesTheStatementAndItsRoot) {
  // The root is a different key from the one that signs the list, so a mix-up of the two would
  // show in the comparison below.
  const auto root = crypto::GenerateEd25519Key();
  list_.keys = KeysReference{321, crypto::Sha256Of("statement"), root->publicKey};
  const std::string text = *SignedReleaseText(list_, key_);
  const std::string line = "keys 321 " + crypto::DigestText(crypto::Sha256Of("statement")) + " " +
                           Base64Encode({reinterpret_cast<const char*>(root->publicKey.data()), 32}) + "\n";
  // Matching up to "signature " shows that the keys line is the last one of the body.
  EXPECT_NE(text.find("\n" + line + "signature "), std::string::npos);
  const ReadReleaseResult read = ReadSignedRelease(text, key_.publicKey);
  ASSERT_TRUE(read.list) << read.problem;
  ASSERT_TRUE(read.list->keys);
  EXPECT_EQ(read.list->keys->size, 321u);
  EXPECT_EQ(read.list->keys->sha256, crypto::Sha256Of("statement"));
  EXPECT_EQ(read.list->keys->root, root->publicKey);
  ReleaseList without = list_;
  without.keys.reset();
  EXPECT_FALSE(ReadSignedRelease(*SignedReleaseText(without, key_), key_.publicKey).list->keys);
  // This body already holds its keys line, so the first bad row, the same valid line again, is
  // refused as a repeat.
  const std::string body = text.substr(0, text.rfind("signature "));
  // 32 bytes make 44 Base64 characters, the last of them padding. Taking 44 leaves out the
  // newline, and the row cut to 43 loses the padding.
  const std::string rootText = line.substr(line.rfind(' ') + 1, 44);
  for (const std::string& bad : {line, "keys 321 " + crypto::DigestText(crypto::Sha256Of("s")) + " " +
                                           rootText.substr(0, 43) + "\n",
                                 "keys 321 " + crypto::DigestText(crypto::Sha256Of("s")) + " " + rootText + " \n",
                                 "keys 321 " + crypto::DigestText(crypto::Sha256Of("s")) + "\n"}) {
    const ReadReleaseResult refused = ReadSignedRelease(Signed(body + bad), key_.publicKey);
    EXPECT_FALSE(refused.list) << bad;
    EXPECT_EQ(refused.problem, "Update.sig: line " + std::to_string(std::count(body.begin(), body.end(), '\n') + 1) +
                                   " is malformed")
        << bad;
  }
}

TEST_F(ReleaseSignatureTest, ListsOfThousandsOfFilesAreSigned) {
  // The names differ by their number because the reader refuses a repeated name. With the
  // fixture's two files the list comes to 5002.
  for (int i = 0; i < 5000; ++i)
    list_.files.push_back({"file" + std::to_string(i) + ".dat.acm", 1u << 20, crypto::Sha256Of(std::to_string(i))});
  const std::optional<std::string> text = SignedReleaseText(list_, key_);
  ASSERT_TRUE(text);
  // The bound is 262144 bytes. Each added line takes at least 92, so the 5000 of them alone exceed
  // 460000.
  EXPECT_GT(text->size(), 4u << 16);  // far beyond what the library signs whole
  const ReadReleaseResult read = ReadSignedRelease(*text, key_.publicKey);
  ASSERT_TRUE(read.list) << read.problem;
  EXPECT_EQ(read.list->files.size(), 5002u);
}

TEST_F(ReleaseSignatureTest, AnyChangeOrCutIsRefused) {
  const std::string text = *SignedReleaseText(list_, key_);
  // Every seventh byte is sampled, which reaches the header, the digests, the names and the
  // signature without trying each byte. The first cut, at 0, is the empty text.
  for (std::size_t at = 0; at < text.size(); at += 7) {
    std::string changed = text;
    // Flipping one bit always gives a different byte, so no round compares the text with itself.
    changed[at] = static_cast<char>(changed[at] ^ 0x04);
    EXPECT_FALSE(ReadSignedRelease(changed, key_.publicKey).list) << "byte " << at;
    EXPECT_FALSE(ReadSignedRelease(text.substr(0, at), key_.publicKey).list) << "cut at " << at;
  }
  // Here the signed part and its signature are intact; the refusal comes from the bytes after the
  // signature line.
  EXPECT_FALSE(ReadSignedRelease(text + "file 1 " + std::string(64, 'a') + " extra.acm\n", key_.publicKey).list);
  // A well-formed key that did not sign the list has to give the mismatch problem, not a complaint
  // about the format.
  const auto other = crypto::GenerateEd25519Key();
  const ReadReleaseResult read = ReadSignedRelease(text, other->publicKey);
  EXPECT_FALSE(read.list);
  EXPECT_EQ(read.problem, "Update.sig: the signature does not match the release key");
}

TEST_F(ReleaseSignatureTest, SignedButMalformedListsAreRefused) {
  const std::string digest = std::string(64, 'a');
  const std::string head = "lmupdate-release 2\nserial 5\nexpires 9\n";
  const std::string ini = "file 3 " + digest + " Update.ini\n";
  // Each row is a body and its exact problem. A missing Update.ini has no line number, as it is
  // known only once all lines are read. The long format quote comes to 200 characters: 1 for the
  // 3, 4 for the escaped byte, 3 for "[2J", 189 nines and 3 dots. The size of twenty nines does
  // not fit in 64 bits.
  const std::pair<std::string, std::string> rows[] = {
      {"lmupdate-release 1\nserial 5\nexpires 9\n" + ini, "Update.sig: format 1 is not known to this updater"},
      // The log gets a short, escaped quote of what the server sent.
      {"lmupdate-release 3\x1b[2J" + std::string(300, '9') + "\nserial 5\nexpires 9\n" + ini,
       "Update.sig: format 3\\x1b[2J" + std::string(189, '9') + "... is not known to this updater"},
      {head, "Update.sig: does not list Update.ini"},
      {head + "file 3 " + digest + " a.acm\n", "Update.sig: does not list Update.ini"},
      {head + ini + ini, "Update.sig: line 5 is malformed"},
      {"lmupdate-release 2\nexpires 9\nserial 5\n" + ini, "Update.sig: line 2 is malformed"},
      {"lmupdate-release 2\nserial -5\nexpires 9\n" + ini, "Update.sig: line 2 is malformed"},
      {"lmupdate-release 2\nserial 5\nexpires -09\n" + ini, "Update.sig: line 3 is malformed"},
      {"lmupdate-release 2\nserial 05\nexpires 9\n" + ini, "Update.sig: line 2 is malformed"},
      {"lmupdate-release 2\nserial 5\nfuture x\nexpires 9\n" + ini, "Update.sig: line 3 is malformed"},
      {head + ini + "content 3 " + digest + " a\ncontent 4 " + digest + " a\n", "Update.sig: line 6 is malformed"},
      {head + ini + "content 3 " + digest + " sub/a\n", "Update.sig: line 5 is malformed"},
      {head + ini + "content 3 " + std::string(63, 'a') + " a\n", "Update.sig: line 5 is malformed"},
      {head + ini + "Future x\n", "Update.sig: line 5 is malformed"},  // not a tag
      {head + ini + "future\n", "Update.sig: line 5 is malformed"},
      {head + "file 3 " + std::string(64, 'A') + " Update.ini\n", "Update.sig: line 4 is malformed"},
      {head + "file 3 " + digest + " sub/a.acm\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "file 3 " + digest + " a b.acm\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "file 3 " + digest + "\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "file 99999999999999999999 " + digest + " a.acm\n" + ini, "Update.sig: line 4 is malformed"},
      {head + ini + "\n", "Update.sig: line 5 is malformed"},
      {head + "rollout 101\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "rollout 030\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "rollout -1\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "rollout 30%\n" + ini, "Update.sig: line 4 is malformed"},
      {head + "rollout 30\n" + ini + "rollout 60\n", "Update.sig: line 6 is malformed"},
      {"lmupdate-release 2\nserial 5\nrollout 30\nexpires 9\n" + ini, "Update.sig: line 3 is malformed"},
  };
  for (const auto& [body, problem] : rows) {
    const ReadReleaseResult read = ReadSignedRelease(Signed(body), key_.publicKey);
    EXPECT_FALSE(read.list) << body;
    EXPECT_EQ(read.problem, problem) << body;
  }
  // The shared pieces alone are accepted, so the rows built on them are refused for what they
  // change.
  EXPECT_TRUE(ReadSignedRelease(Signed(head + ini), key_.publicKey).list);
}

// An unknown format's first line is quoted in the problem, bounded and
// escaped as the log writes it, before the rest of the file is looked at.
TEST(ReleaseSignatureSplit, AnUnknownFormatIsQuotedShortAndEscaped) {
  const std::string known = " is not known to this updater";
  struct Row {
    const char* what;
    std::string firstLine;
    std::string quote;
  };
  const auto repeated = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // An escaped byte takes four characters and is not cut in the middle: 1 + 49 * 4 + 3 dots is
  // 200, and one more escape would pass that. The mixed row has 2 + 8 + 1 + 38 = 49 escapes as
  // well. The short row stays whole and gets no dots.
  const Row rows[] = {
      {"control bytes", "3" + std::string(600, '\x02'), "3" + repeated("\\x02", 49) + "..."},
      {"high bytes", "3" + std::string(600, '\xcf'), "3" + repeated("\\xcf", 49) + "..."},
      {"mixed, as the fuzzer found it", "3\x1b\x02" + std::string(8, '\0') + "\xcf" + std::string(500, '\0'),
       "3\\x1b\\x02" + repeated("\\x00", 8) + "\\xcf" + repeated("\\x00", 38) + "..."},
      {"short", "3\xcf", "3\\xcf"},
  };
  for (const Row& row : rows) {
    // The text has no expiry and no signature line, so a reader that looked for those first would
    // report another problem.
    const SignedReleaseParts parts = SplitSignedRelease("lmupdate-release " + row.firstLine + "\nserial 5\n");
    EXPECT_EQ(parts.problem, "Update.sig: format " + row.quote + known) << row.what;
    // Taking off the fixed words on both sides leaves the length of the quote, dots included.
    EXPECT_LE(parts.problem.size(), std::string("Update.sig: format ").size() + kOutsideTextLimit + known.size());
  }
}

}  // namespace
