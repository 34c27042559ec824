/*
 * Reads a file in pieces, hashing and counting the same bytes in one pass, so that size and
 * SHA-256 belong together. The result can then be held against an entry of the signed release
 * list.
 */
#include "release/file_digest.h"

#include <memory>

#include "platform/file.h"

namespace {
constexpr std::size_t kPiece = 256 * 1024;
}

std::optional<FileDigest> DigestOfFile(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file.IsOpen()) return std::nullopt;
  return DigestOfOpenFile(file);
}

bool IsListedDigest(const std::optional<FileDigest>& digest, const SignedFile& listed) {
  // A file that could not be read has no digest and so matches no entry.
  return digest && digest->size == listed.size && digest->sha256 == listed.sha256;
}

std::optional<FileDigest> DigestOfOpenFile(platform::File& file) {
  auto buffer = std::make_unique<char[]>(kPiece);
  crypto::Sha256 hash;
  FileDigest digest;
  long long got;
  while ((got = file.Read(buffer.get(), kPiece)) > 0) {
    hash.Update(buffer.get(), static_cast<std::size_t>(got));
    digest.size += static_cast<std::uint64_t>(got);
  }
  // Zero means the end of the file; a negative count is a read error, and the hash of a part must
  // not pass for the whole.
  if (got < 0) return std::nullopt;
  digest.sha256 = hash.Finish();
  return digest;
}
