// Pieces of the signed text files of a release (Update.sig, Update.keys):
// their numbers, the digest their signatures cover, the signatures' text.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/ed25519.h"

// Decimal digits without a leading zero (but "0"), the whole of `text`.
template <class Number>
bool ReadDecimal(std::string_view text, Number& out) {
  // No sign either: "-05" would read as -5 and write back as another text.
  if (text.empty() || text[0] < '0' || text[0] > '9' || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// What a signature covers: the SHA-256 of the signed bytes (the crypto
// library cannot take a long message whole).
std::string SignedDigestOf(std::string_view body);

std::string SignatureText(const crypto::Ed25519Signature& signature);
// Nothing unless `text` is the canonical Base64 of 64 bytes.
std::optional<crypto::Ed25519Signature> ParseSignatureText(std::string_view text);
