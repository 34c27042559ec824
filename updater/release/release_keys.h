// The text forms of release keys: the public key as one Base64 line, the
// secret key file that lmpublish writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/ed25519.h"

std::string PublicKeyText(const crypto::Ed25519PublicKey& key);
// Surrounding blanks and line ends are ignored.
std::optional<crypto::Ed25519PublicKey> ParsePublicKey(std::string_view text);

std::string SecretKeyFileText(const crypto::Ed25519SecretKey& key);
// Nothing unless `text` is such a file whose two halves belong together.
std::optional<crypto::Ed25519SecretKey> ParseSecretKeyFile(std::string_view text);
