/*
 * Decides whether the text of Update.sig is to be believed, and returns either its list or a
 * problem. With a stored root, the body is read first to learn which Update.keys belongs to it,
 * the chain is followed from that root, and only then is the signature tried against the keys in
 * force. With a signing key alone the signature is checked first, and a key statement, if one is
 * named, is followed afterwards. Both ways share the same fetching and checking of Update.keys.
 */
#include "release/release_authentication.h"

#include "crypto/sha256.h"
#include "release/signed_text.h"

namespace {

AuthenticatedRelease Refused(std::string problem) { return {std::nullopt, std::nullopt, std::move(problem)}; }

std::string Version(const KeyStatement& statement) { return "version " + std::to_string(statement.version); }

// The statement in force of the listed Update.keys, walked from `from`.
ChainWalk StatementInForce(const KeysReference& listed, const KeysTrust& from, std::int64_t now,
                           const KeysFetch& fetch) {
  const std::string name = kKeysName;
  // Checked before the fetch, so that an oversized listing costs no request. A size of exactly
  // 16777216 still passes.
  if (listed.size > kMaxKeysSize)
    return {std::nullopt, name + ": Update.sig lists " + std::to_string(listed.size) + " bytes, more than the " +
                              std::to_string(kMaxKeysSize) + " allowed"};
  const std::optional<std::string> text = fetch(listed);
  if (!text) return {std::nullopt, name + " cannot be had"};
  // Ties the fetched text to the one release that names it, before any of it is parsed.
  if (text->size() != listed.size || crypto::Sha256Of(*text) != listed.sha256)
    return {std::nullopt, name + " is not the one Update.sig lists"};
  const ReadKeysResult read = ReadKeyChain(*text);
  if (!read.problem.empty()) return {std::nullopt, read.problem};
  return FollowKeyChain(read.chain, from, now);
}

}  // namespace

AuthenticatedRelease AuthenticateRelease(std::string_view signatureText, const ReleaseAuthority& authority,
                                         std::int64_t now, const KeysFetch& fetch) {
  if (authority.root) {
    const SignedReleaseParts parts = SplitSignedRelease(signatureText);
    if (!parts.problem.empty()) return Refused(parts.problem);
    // Read ahead of its signature only to find the statement that names the
    // keys the signature is checked with; nothing of it is used before.
    ReadReleaseResult read = ReadReleaseBody(parts.body);
    if (!read.list) return Refused(read.problem);
    if (!read.list->keys)
      return Refused(std::string(kReleaseSignatureName) + ": names no " + kKeysName +
                     "; with update_root_key every release needs a key statement");
    // The walk starts from the stored root; the root named in the keys line is not consulted on
    // this way.
    ChainWalk walk = StatementInForce(*read.list->keys, *authority.root, now, fetch);
    if (!walk.inForce) return Refused(walk.problem);
    const std::string digest = SignedDigestOf(parts.body);
    // One listed key that verifies is enough. The moves take the statement out of `walk` while the
    // loop still refers to its keys, which works only because the return ends the loop.
    for (const crypto::Ed25519PublicKey& key : walk.inForce->keys)
      if (crypto::VerifyEd25519(key, digest, parts.signature)) return {std::move(read.list), std::move(walk.inForce), ""};
    return Refused(std::string(kReleaseSignatureName) + ": not signed by a key that " + kKeysName + " (" +
                   Version(*walk.inForce) + ") lists");
  }
  if (!authority.signingKey) return Refused("no key to check " + std::string(kReleaseSignatureName) + " with");
  ReadReleaseResult read = ReadSignedRelease(signatureText, *authority.signingKey);
  // Covers two outcomes: a refusal, passed on with its problem, and a good release without a
  // statement, whose problem is empty.
  if (!read.list || !read.list->keys) return {std::move(read.list), std::nullopt, std::move(read.problem)};
  // An introduction: the root Update.sig names, followed from its first statement.
  ChainWalk walk = StatementInForce(*read.list->keys, {read.list->keys->root, 0}, now, fetch);
  if (!walk.inForce) return Refused(walk.problem);
  // The signing key is all this installation trusts so far, so the new root has to vouch for it
  // before the statement is handed back.
  if (!walk.inForce->Lists(*authority.signingKey))
    return Refused(std::string(kKeysName) + ": " + Version(*walk.inForce) +
                   " does not list update_public_key, which signed " + kReleaseSignatureName);
  return {std::move(read.list), std::move(walk.inForce), ""};
}
