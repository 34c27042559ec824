// Whose release this is: Update.sig checked against what the installation
// trusts, with the release's key statement (Update.keys) when it has one.
//
// With a root (update_root_key) the release must carry a statement that the
// root's chain leads to, and Update.sig must be signed by a key it lists;
// the signing key alone (update_public_key) is then no way in. With only a
// signing key, Update.sig must be signed by it; a statement that Update.sig
// names then introduces its root, when the statement lists that key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/ed25519.h"
#include "release/key_chain.h"
#include "release/key_statement.h"
#include "release/release_signature.h"

struct ReleaseAuthority {
  std::optional<crypto::Ed25519PublicKey> signingKey;
  std::optional<KeysTrust> root;  // when set, `signingKey` is not used
};

// Update.keys, at most `listed.size` bytes of it; nothing when it cannot be had.
using KeysFetch = std::function<std::optional<std::string>(const KeysReference& listed)>;

struct AuthenticatedRelease {
  std::optional<ReleaseList> list;        // nothing on a problem
  std::optional<KeyStatement> statement;  // the statement in force, when the release has one
  std::string problem;
};

// Update.keys is fetched only when Update.sig names it, and only when the
// listed size is within kMaxKeysSize.
// Checks no expiry or serial of the list; `now` (Unix time) is for the
// statement's expiry.
AuthenticatedRelease AuthenticateRelease(std::string_view signatureText, const ReleaseAuthority& authority,
                                         std::int64_t now, const KeysFetch& fetch);
