// A release's own Update.sig read back by lmpublish (resign, --only-changed),
// which an earlier signing key of the vendor's may have signed.
#pragma once

#include <string>
#include <string_view>

#include "crypto/ed25519.h"
#include "release/release_signature.h"

// The list of `text`, the Update.sig of `folder`: signed with `key`, or with
// a key that the statement in force of the folder's Update.keys lists (the
// Update.keys `text` names, its signatures holding). Otherwise the problem
// of checking it with `key`.
ReadReleaseResult ReadListOfKnownSigner(std::string_view text, const std::wstring& folder,
                                        const crypto::Ed25519PublicKey& key);
