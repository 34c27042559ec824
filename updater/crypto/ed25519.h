// Ed25519 key pairs, signatures and their checks.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace crypto {

using Ed25519PublicKey = std::array<unsigned char, 32>;
using Ed25519Signature = std::array<unsigned char, 64>;

// The 32-byte seed and the public key made from it. Wiped when destroyed.
struct Ed25519SecretKey {
  std::array<unsigned char, 32> seed{};
  Ed25519PublicKey publicKey{};

  Ed25519SecretKey() = default;
  Ed25519SecretKey(const Ed25519SecretKey& other) = default;
  Ed25519SecretKey& operator=(const Ed25519SecretKey& other) = default;
  ~Ed25519SecretKey();
};

// A new key pair from the library's strong random source; nothing on failure.
std::optional<Ed25519SecretKey> GenerateEd25519Key();

// The library carries a message in an S-expression, whose parts must stay
// below 64 KiB (it aborts beyond): sign a digest of anything longer.
inline constexpr std::size_t kMaxEd25519Message = 16384;

// Nothing when the library refuses the key or the message is too long.
std::optional<Ed25519Signature> SignEd25519(const Ed25519SecretKey& key, std::string_view message);

// False also for a message too long to check.
bool VerifyEd25519(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature);

// Overwrites `size` bytes in a way the compiler keeps.
void WipeBytes(void* data, std::size_t size);

}  // namespace crypto
