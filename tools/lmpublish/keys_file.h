// A key statement file of lmpublish certify (Update.keys), read back for the
// commands that build on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "release/key_statement.h"
#include "release/release_signature.h"

struct KeysFile {
  std::string text;  // the bytes as read
  std::vector<KeyStatement> chain;
};

// The file, read strictly, every statement's signatures holding; nothing
// with a problem line.
std::optional<KeysFile> ReadKeysFile(const std::wstring& path, std::string& problem);

// The file as --keys gives it to a release signed with `signingKey`: its
// statement in force must list that key and be unexpired at `now`, as
// clients check.
std::optional<KeysFile> ReadKeysForSigning(const std::wstring& path, const crypto::Ed25519PublicKey& signingKey,
                                           std::int64_t now, std::string& problem);

// The keys line of Update.sig for `keys`.
KeysReference ReferenceOf(const KeysFile& keys);
