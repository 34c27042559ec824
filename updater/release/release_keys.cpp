/*
 * Turns Ed25519 keys into text and back. A public key is the Base64 of its bytes; a secret key
 * file is a header line that tells its kind, then the Base64 of the seed followed by the public
 * key. The readers mirror the writers and return nothing for text that does not fit.
 */
#include "release/release_keys.h"

#include <cstring>

#include "release/base64.h"

namespace {

// The line end is part of the header, so comparing the start of a file covers its whole first
// line: a version 10 would not pass for version 1.
constexpr std::string_view kSecretKeyHeader = "lmupdate-ed25519-secret-key 1\n";
constexpr std::string_view kRootKeyHeader = "lmupdate-ed25519-root-key 1\n";

std::string_view HeaderOf(SecretKeyKind kind) { return kind == SecretKeyKind::Root ? kRootKeyHeader : kSecretKeyHeader; }

std::string_view Trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text of blanks alone ends here, before the arithmetic below would work with npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view Bytes(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::string PublicKeyText(const crypto::Ed25519PublicKey& key) { return Base64Encode(Bytes(key.data(), key.size())); }

std::optional<crypto::Ed25519PublicKey> ParsePublicKey(std::string_view text) { return ParsePublicKeyField(Trimmed(text)); }

std::optional<crypto::Ed25519PublicKey> ParsePublicKeyField(std::string_view text) {
  const std::optional<std::string> bytes = Base64Decode(text);
  crypto::Ed25519PublicKey key;
  // The length must match exactly before the copy, which reads key.size() bytes from the decoded
  // text.
  if (!bytes || bytes->size() != key.size()) return std::nullopt;
  std::memcpy(key.data(), bytes->data(), key.size());
  return key;
}

// Every buffer that held key bytes is wiped before it is freed, and each is
// sized once so that no copy is left behind by a reallocation.
std::string SecretKeyFileText(const crypto::Ed25519SecretKey& key, SecretKeyKind kind) {
  std::string both;
  // The seed goes first and the public key after it, the order in which ParseSecretKeyFile takes
  // them apart.
  both.reserve(key.seed.size() + key.publicKey.size());
  both.append(Bytes(key.seed.data(), key.seed.size()));
  both.append(Bytes(key.publicKey.data(), key.publicKey.size()));
  std::string encoded = Base64Encode(both);
  crypto::WipeBytes(both.data(), both.size());
  std::string text;
  const std::string_view header = HeaderOf(kind);
  text.reserve(header.size() + encoded.size() + 1);
  text.append(header).append(encoded).push_back('\n');
  crypto::WipeBytes(encoded.data(), encoded.size());
  // The returned text still holds the secret, so wiping it is up to the caller.
  return text;
}

std::optional<crypto::Ed25519SecretKey> ParseSecretKeyFile(std::string_view text, SecretKeyKind kind) {
  const std::string_view header = HeaderOf(kind);
  if (!text.starts_with(header)) return std::nullopt;
  std::optional<std::string> both = Base64Decode(Trimmed(text.substr(header.size())));
  crypto::Ed25519SecretKey key;
  const bool sized = both && both->size() == key.seed.size() + key.publicKey.size();
  if (sized) {
    std::memcpy(key.seed.data(), both->data(), key.seed.size());
    std::memcpy(key.publicKey.data(), both->data() + key.seed.size(), key.publicKey.size());
  }
  // Runs before the size is acted on, so decoded bytes of a wrong length are wiped as well.
  if (both) crypto::WipeBytes(both->data(), both->size());
  if (!sized) return std::nullopt;
  // A damaged file would sign what no client can check.
  constexpr std::string_view kProbe = "lmupdate key check";
  // The right length does not show that the halves belong together. A signature made with the key
  // and checked against the stored public half does.
  const auto probe = crypto::SignEd25519(key, kProbe);
  if (!probe || !crypto::VerifyEd25519(key.publicKey, kProbe, *probe)) return std::nullopt;
  return key;
}
