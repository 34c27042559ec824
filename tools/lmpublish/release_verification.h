// lmpublish verify: a release checked as a client would check it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "release/release_authentication.h"
#include "release/release_signature.h"

// `folder`/Update.sig, signed with `key` or a key its Update.keys lists
// (ReadListOfKnownSigner): what resign renews.
ReadReleaseResult ReadReleaseFolderList(const std::wstring& folder, const crypto::Ed25519PublicKey& key);

// Checks `folder`/Update.sig (and Update.keys, when it names one) as a
// client of `authority` would, the expiry, and the folder against the list
// (below). `now` is Unix time. One line per problem; none when the release
// is sound. A release or key statement that expires within a week sets `warning`.
std::vector<std::string> VerifyReleaseFolder(const std::wstring& folder, const ReleaseAuthority& authority,
                                             std::int64_t now, std::string* warning = nullptr);
// The same for a client that knows only the signing key `key`.
std::vector<std::string> VerifyReleaseFolder(const std::wstring& folder, const crypto::Ed25519PublicKey& key,
                                             std::int64_t now, std::string* warning = nullptr);

// Update.ini against `list`, and for every task of Update.ini its package:
// listed, present with the listed size and SHA-256, one entry whose CRC-32 is
// the manifest's. With Update.delta: it and every delta it lists signed, each
// delta made for the file the manifest lists. One line per problem.
std::vector<std::string> CheckFolderAgainstList(const std::wstring& folder, const ReleaseList& list);
