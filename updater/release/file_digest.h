// The size and SHA-256 of a file, read once from start to end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/sha256.h"

struct FileDigest {
  std::uint64_t size = 0;
  crypto::Sha256Digest sha256{};
};

// Nothing when the file cannot be opened or read.
std::optional<FileDigest> DigestOfFile(const std::wstring& path);
