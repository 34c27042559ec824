// Update.sig: the signed list of a release's files. UTF-8 text, one item a line:
//
//   lmupdate-release 1
//   serial SERIAL
//   expires UNIX_TIME
//   file SIZE SHA256 NAME        (Update.ini and every package)
//   signature BASE64
//
// The signature is Ed25519 over the SHA-256 of exactly the bytes before its
// line (the crypto library cannot take a long message whole).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ed25519.h"
#include "crypto/sha256.h"

inline constexpr char kReleaseSignatureName[] = "Update.sig";
inline constexpr char kManifestName[] = "Update.ini";
// Far above the list of any real release.
inline constexpr std::size_t kMaxReleaseSignatureSize = 16 << 20;

struct SignedFile {
  std::string name;  // UTF-8, as on the server
  std::uint64_t size = 0;
  crypto::Sha256Digest sha256{};
};

struct ReleaseList {
  std::uint64_t serial = 0;
  std::int64_t expires = 0;  // Unix time
  std::vector<SignedFile> files;

  const SignedFile* Find(std::string_view name) const;
};

// The whole file, signed; nothing when the key cannot sign.
std::optional<std::string> SignedReleaseText(const ReleaseList& list, const crypto::Ed25519SecretKey& key);

struct ReadReleaseResult {
  std::optional<ReleaseList> list;
  std::string problem;  // why there is no list
};

// Checks the signature with `key` first, then reads the list. Every file
// name is unique and Update.ini is among them.
ReadReleaseResult ReadSignedRelease(std::string_view text, const crypto::Ed25519PublicKey& key);
