/*
 * Makes and checks installation identifiers, and hashes one together with a manifest digest into a
 * bucket. Nothing is stored here: a bucket stays the same only as long as the caller keeps the
 * identifier.
 */
#include "release/rollout_share.h"

#include <array>
#include <cstdint>

#include "platform/random_bytes.h"

bool IsInstallId(std::string_view text) {
  if (text.size() != kInstallIdDigits) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<std::string> NewInstallId() {
  std::array<unsigned char, kInstallIdDigits / 2> bytes{};
  if (!platform::FillRandomBytes(bytes.data(), bytes.size())) return std::nullopt;
  constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // The high half goes first and small bytes keep their zero: 10 becomes "0a", so the length is
    // always 32.
    id += kDigits[b >> 4];
    id += kDigits[b & 15];
  }
  return id;
}

unsigned RolloutBucket(std::string_view installId, const crypto::Sha256Digest& manifest) {
  std::string text = "lmupdate-rollout ";
  text += installId;
  text += ' ';
  text += crypto::DigestText(manifest);
  const crypto::Sha256Digest hash = crypto::Sha256Of(text);
  std::uint64_t number = 0;
  // The first byte ends up highest on any machine: bytes 1, 2 give 258.
  for (std::size_t i = 0; i < 8; ++i) number = number << 8 | hash[i];
  return static_cast<unsigned>(number % kRolloutBuckets);
}
