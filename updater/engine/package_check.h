// A package's bytes checked as they arrive against the size and SHA-256 the
// signed release list gives, so that it is never read a second time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/sha256.h"
#include "release/release_signature.h"

class PackageCheck {
 public:
  explicit PackageCheck(const SignedFile& expected) : expected_(expected) {}

  // False once more bytes than listed have come: the transfer can stop.
  bool Add(const char* data, std::size_t size);
  // More bytes came than the list gives.
  bool TooLong() const { return received_ > expected_.size; }
  // The body starts again from its first byte.
  void Restart();
  // Every listed byte came, and nothing else, with the listed digest.
  bool Passed();

 private:
  const SignedFile& expected_;
  crypto::Sha256 hash_;
  std::uint64_t received_ = 0;
};
