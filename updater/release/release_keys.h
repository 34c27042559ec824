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
// The field of a signed file: exactly PublicKeyText's line, nothing around it.
std::optional<crypto::Ed25519PublicKey> ParsePublicKeyField(std::string_view text);

// A root key (kept offline, it signs key statements) and a signing key (it
// signs releases) are files of two headers, so that neither is used as the other.
enum class SecretKeyKind { Signing, Root };

std::string SecretKeyFileText(const crypto::Ed25519SecretKey& key, SecretKeyKind kind = SecretKeyKind::Signing);
// Nothing unless `text` is such a file of `kind` whose two halves belong together.
std::optional<crypto::Ed25519SecretKey> ParseSecretKeyFile(std::string_view text,
                                                           SecretKeyKind kind = SecretKeyKind::Signing);
