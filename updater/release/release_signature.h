// Update.sig: the signed list of a release's files. UTF-8 text, one item a
// line, each line a tag, a blank and its fields:
//
//   lmupdate-release 2
//   serial SERIAL
//   expires UNIX_TIME
//   rollout PERCENT              (0 to 99: the share of installations that take it; none: all)
//   file SIZE SHA256 NAME        (the served bytes of Update.ini and every package NAME.acm)
//   content SIZE SHA256 NAME     (the unpacked bytes of every installed file NAME)
//   keys SIZE SHA256 ROOT        (optional, once: Update.keys and the root of its statement)
//   signature BASE64
//
// The signature is Ed25519 over the SHA-256 of exactly the bytes before its
// line (the crypto library cannot take a long message whole). After the
// expiry, lines of a tag this reader does not know are skipped: they are
// signed, so only the publisher can add them, for readers that know them.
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
inline constexpr unsigned kFullRollout = 100;

struct SignedFile {
  std::string name;  // UTF-8, as on the server
  std::uint64_t size = 0;
  crypto::Sha256Digest sha256{};
};

// The release's key statement (release/key_statement.h), named by Update.sig.
struct KeysReference {
  std::uint64_t size = 0;
  crypto::Sha256Digest sha256{};
  crypto::Ed25519PublicKey root{};
};

struct ReleaseList {
  std::uint64_t serial = 0;
  std::int64_t expires = 0;  // Unix time
  unsigned rollout = kFullRollout;  // percent of the installations that take it (release/rollout_share.h)
  std::vector<SignedFile> files;
  std::vector<SignedFile> contents;
  std::optional<KeysReference> keys;
  // The SHA-256 of the signed bytes: tells two lists of one serial apart.
  crypto::Sha256Digest digest{};

  const SignedFile* Find(std::string_view name) const;
  const SignedFile* FindContent(std::string_view name) const;
};

// The whole file, signed; nothing when the key cannot sign.
std::optional<std::string> SignedReleaseText(const ReleaseList& list, const crypto::Ed25519SecretKey& key);

struct ReadReleaseResult {
  std::optional<ReleaseList> list;
  std::string problem;  // why there is no list
};

// Checks the signature with `key` first, then reads the list. Every file
// name is unique and Update.ini is among them; so is every content name.
ReadReleaseResult ReadSignedRelease(std::string_view text, const crypto::Ed25519PublicKey& key);

// The two steps of ReadSignedRelease, each a parser of the server's bytes.
struct SignedReleaseParts {
  std::string_view body;  // the signed bytes, up to the signature line
  crypto::Ed25519Signature signature{};
  std::string problem;  // why the file is malformed; empty when it is not
};
SignedReleaseParts SplitSignedRelease(std::string_view text);
// Reads the list from a body whose signature has been checked.
ReadReleaseResult ReadReleaseBody(std::string_view body);
// The body SignedReleaseText signs.
std::string ReleaseListText(const ReleaseList& list);
