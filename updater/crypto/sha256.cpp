/*
 * Computes SHA-256 through a libgcrypt handle and turns digests into text and back. The handle is
 * kept as a plain pointer, so the header does not need the library's types; Handle casts it back.
 * A null state_ means that set-up failed, and the methods test for it before each use.
 */
#include "crypto/sha256.h"

#include <gcrypt.h>

#include <cstring>

#include "crypto/crypto_library.h"

namespace crypto {
namespace {

gcry_md_hd_t Handle(void* state) { return static_cast<gcry_md_hd_t>(state); }

}  // namespace

Sha256::Sha256() {
  gcry_md_hd_t handle = nullptr;
  if (EnsureCryptoLibrary() && gcry_md_open(&handle, GCRY_MD_SHA256, 0) == 0) state_ = handle;
}

Sha256::~Sha256() {
  if (state_) gcry_md_close(Handle(state_));
}

void Sha256::Update(const void* data, std::size_t size) {
  if (state_) gcry_md_write(Handle(state_), data, size);
}

void Sha256::Reset() {
  if (state_) gcry_md_reset(Handle(state_));
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  if (!state_) return digest;
  // Reading finalises the hash and returns a pointer into the handle's own buffer, so the bytes
  // are copied before the reset.
  std::memcpy(digest.data(), gcry_md_read(Handle(state_), GCRY_MD_SHA256), digest.size());
  // Leaves the object ready for the next message without a call to Reset.
  gcry_md_reset(Handle(state_));
  return digest;
}

Sha256Digest Sha256Of(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.Finish();
}

std::string DigestText(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    // The high half goes first: 0xba is written as "ba".
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 15]);
  }
  return text;
}

std::optional<Sha256Digest> ParseDigestText(std::string_view text) {
  Sha256Digest digest;
  // Checked before the loop, which then reads text[2 * i + 1] without going past the end.
  if (text.size() != 2 * digest.size()) return std::nullopt;
  // Capitals give -1 as well, so a digest has just one accepted spelling.
  const auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = value(text[2 * i]), low = value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return digest;
}

}  // namespace crypto
