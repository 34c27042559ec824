// Update.sig for the release lmpublish has just written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "release/release_signature.h"
#include "release_file.h"

struct SigningRequest {
  const crypto::Ed25519SecretKey* key = nullptr;
  std::uint64_t serial = 0;
  std::int64_t expires = 0;  // Unix time
  unsigned rollout = kFullRollout;  // percent of the installations that take the release
  // With --only-changed: the previous release's list, for the packages not
  // written in this run.
  const ReleaseList* previous = nullptr;
  // Update.delta and the deltas, listed after the packages.
  std::vector<SignedFile> besidePackages;
  // Update.keys, named last.
  std::optional<KeysReference> keys;
};

// The previous release's Update.sig beside `previousManifest`, checked with
// `key` or a key its Update.keys lists; nothing with a problem line.
std::optional<ReleaseList> ReadPreviousReleaseList(const std::wstring& previousManifest,
                                                   const crypto::Ed25519PublicKey& key, std::string& problem);

// Writes OUT/Update.sig listing Update.ini (`manifest`), every file's
// package and the request's files beside them. Problems one line each; nothing written when there are any.
std::vector<std::string> WriteReleaseSignature(const std::wstring& outFolder, const std::string& manifest,
                                               const std::vector<ReleaseFile>& files, const SigningRequest& request);
