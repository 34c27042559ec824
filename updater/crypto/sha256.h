// SHA-256 over data given piece by piece.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

using Sha256Digest = std::array<unsigned char, 32>;

// Without the library every digest is all zeros, which matches no real one:
// checks fail closed.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t size);
  // Starts over, as if nothing had been given.
  void Reset();
  // The digest of everything given since the start or the last reset.
  Sha256Digest Finish();

 private:
  void* state_ = nullptr;
};

Sha256Digest Sha256Of(std::string_view bytes);
// Lower-case hexadecimal, 64 characters.
std::string DigestText(const Sha256Digest& digest);
// The reverse: exactly 64 lower-case hexadecimal digits, else nothing.
std::optional<Sha256Digest> ParseDigestText(std::string_view text);

}  // namespace crypto
