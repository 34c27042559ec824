// The publisher's secret key file. Its content never reaches a message.
#pragma once

#include <optional>
#include <string>

#include "crypto/ed25519.h"
#include "release/release_keys.h"

// Writes `key` to a new file readable by its owner only; a problem line when
// the file exists or cannot be written (nothing is left behind then).
std::string WriteNewSecretKeyFile(const std::wstring& path, const crypto::Ed25519SecretKey& key,
                                  SecretKeyKind kind = SecretKeyKind::Signing);

// The key, or nothing with a problem line; a file its group or others may
// read or write is refused, and so is a key of the other kind.
std::optional<crypto::Ed25519SecretKey> ReadSecretKeyFile(const std::wstring& path, std::string& problem,
                                                          SecretKeyKind kind = SecretKeyKind::Signing);
