// lmpublish verify: a release checked as a client would check it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "release/release_signature.h"

// `folder`/Update.sig, its signature checked with `key`.
ReadReleaseResult ReadReleaseFolderList(const std::wstring& folder, const crypto::Ed25519PublicKey& key);

// Checks the signature and expiry of `folder`/Update.sig and the folder
// against it (below). `now` is Unix time. One line per problem; none when the
// release is sound. A release that expires within a week sets `warning`.
std::vector<std::string> VerifyReleaseFolder(const std::wstring& folder, const crypto::Ed25519PublicKey& key,
                                             std::int64_t now, std::string* warning = nullptr);

// Update.ini against `list`, and for every task of Update.ini its package:
// listed, present with the listed size and SHA-256, one entry whose CRC-32 is
// the manifest's. With Update.delta: it and every delta it lists signed, each
// delta made for the file the manifest lists. One line per problem.
std::vector<std::string> CheckFolderAgainstList(const std::wstring& folder, const ReleaseList& list);
