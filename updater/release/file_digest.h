// The size and SHA-256 of a file, read once from start to end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/sha256.h"
#include "platform/file.h"
#include "release/release_signature.h"

struct FileDigest {
  std::uint64_t size = 0;
  crypto::Sha256Digest sha256{};
};

// Nothing when the file cannot be opened or read.
std::optional<FileDigest> DigestOfFile(const std::wstring& path);
// The bytes from the file's position to its end; nothing on a read error.
std::optional<FileDigest> DigestOfOpenFile(platform::File& file);
// The digest is there and is the listed size and SHA-256.
bool IsListedDigest(const std::optional<FileDigest>& digest, const SignedFile& listed);
