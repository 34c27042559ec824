/*
 * Turns a signed body into the digest its signature covers, and signatures into Base64 text and
 * back.
 */
#include "release/signed_text.h"

#include <cstring>

#include "crypto/sha256.h"
#include "release/base64.h"

std::string SignedDigestOf(std::string_view body) {
  const crypto::Sha256Digest digest = crypto::Sha256Of(body);
  // These are the 32 raw bytes, not hexadecimal text; zeros may occur, hence the explicit length.
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string SignatureText(const crypto::Ed25519Signature& signature) {
  return Base64Encode({reinterpret_cast<const char*>(signature.data()), signature.size()});
}

std::optional<crypto::Ed25519Signature> ParseSignatureText(std::string_view text) {
  const std::optional<std::string> bytes = Base64Decode(text);
  crypto::Ed25519Signature signature;
  // The size has to match before the copy, which reads exactly 64 bytes.
  if (!bytes || bytes->size() != signature.size()) return std::nullopt;
  std::memcpy(signature.data(), bytes->data(), signature.size());
  return signature;
}
