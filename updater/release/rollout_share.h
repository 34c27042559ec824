// Which installations take a staged release. Each installation has a bucket
// from 0 to 99 for each release and takes the release while its bucket is
// below the release's share. The bucket comes from the installation's
// identifier and the SHA-256 of the release's Update.ini, which `lmpublish
// rollout` and `resign` never change: widening a share keeps everyone who
// was in, and every new build draws groups of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/sha256.h"

inline constexpr unsigned kRolloutBuckets = 100;
// An installation identifier: 128 random bits as 32 lower-case hexadecimal digits.
inline constexpr std::size_t kInstallIdDigits = 32;

bool IsInstallId(std::string_view text);
// A new identifier from the system's random source; nothing when it gives none.
std::optional<std::string> NewInstallId();

// The first eight bytes of SHA-256("lmupdate-rollout " ID " " MANIFEST_SHA256_HEX),
// read as a big-endian number, modulo 100.
unsigned RolloutBucket(std::string_view installId, const crypto::Sha256Digest& manifest);
