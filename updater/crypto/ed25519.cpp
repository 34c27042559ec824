/*
 * Makes keys, signs and verifies by packing raw byte arrays into libgcrypt S-expressions and
 * picking the resulting tokens out again. Generating, signing and verifying each start with
 * EnsureCryptoLibrary and give up when it fails. Signing and verifying share MessageSexp, so the
 * same length limit and hash apply to both. The expressions are held in Sexp objects, which lets
 * the early returns free them.
 */
#include "crypto/ed25519.h"

#include <gcrypt.h>

#include <cstring>

#include "crypto/crypto_library.h"

namespace crypto {
namespace {

// Frees an S-expression when it goes out of scope.
class Sexp {
 public:
  Sexp() = default;
  explicit Sexp(gcry_sexp_t value) : value_(value) {}
  // Releasing null does nothing, so a Sexp that was never filled needs no test.
  ~Sexp() { gcry_sexp_release(value_); }
  Sexp(const Sexp&) = delete;
  Sexp& operator=(const Sexp&) = delete;

  // For library calls that store a new expression. The old value is overwritten without being
  // released, so use it on an empty Sexp.
  gcry_sexp_t* out() { return &value_; }
  gcry_sexp_t get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  gcry_sexp_t value_ = nullptr;
};

// The bytes of the token `name` inside `list`, when they are exactly `size` long.
// An EdDSA point may come with a 0x40 prefix: that is not part of it.
bool TokenBytes(gcry_sexp_t list, const char* name, unsigned char* out, std::size_t size) {
  Sexp token(gcry_sexp_find_token(list, name, 0));
  if (!token) return false;
  std::size_t length = 0;
  // Item 0 is the token's name, item 1 its value. The pointer leads into `token` and is not a
  // copy, so the bytes must be copied out before this function returns.
  const char* data = gcry_sexp_nth_data(token.get(), 1, &length);
  // Only a value one byte too long loses its prefix: 33 bytes starting with 0x40 become 32, while
  // a 32-byte value that happens to start with 0x40 stays whole.
  if (data && length == size + 1 && static_cast<unsigned char>(data[0]) == 0x40) {
    ++data;
    --length;
  }
  if (!data || length != size) return false;
  std::memcpy(out, data, size);
  return true;
}

bool MessageSexp(Sexp& out, std::string_view message) {
  // The length is tested first, so an oversized message never reaches the library and the cast to
  // int below cannot overflow.
  return message.size() <= kMaxEd25519Message &&
         gcry_sexp_build(out.out(), nullptr, "(data (flags eddsa)(hash-algo sha512)(value %b))",
                         static_cast<int>(message.size()), message.data()) == 0;
}

}  // namespace

// Each copy of a key wipes its own seed; the public half is not secret and stays.
Ed25519SecretKey::~Ed25519SecretKey() { WipeBytes(seed.data(), seed.size()); }

void WipeBytes(void* data, std::size_t size) {
  // Writes through a volatile pointer must be carried out, even to memory that is about to be
  // released.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

std::optional<Ed25519SecretKey> GenerateEd25519Key() {
  if (!EnsureCryptoLibrary()) return std::nullopt;
  Sexp parameters, pair;
  if (gcry_sexp_build(parameters.out(), nullptr, "(genkey (ecc (curve Ed25519)(flags eddsa)))") != 0 ||
      gcry_pk_genkey(pair.out(), parameters.get()) != 0)
    return std::nullopt;
  Sexp secret(gcry_sexp_find_token(pair.get(), "private-key", 0));
  // On the failing return below, the destructor also wipes a seed that was already filled in.
  Ed25519SecretKey key;
  if (!secret || !TokenBytes(secret.get(), "d", key.seed.data(), key.seed.size()) ||
      !TokenBytes(secret.get(), "q", key.publicKey.data(), key.publicKey.size()))
    return std::nullopt;
  return key;
}

std::optional<Ed25519Signature> SignEd25519(const Ed25519SecretKey& key, std::string_view message) {
  if (!EnsureCryptoLibrary()) return std::nullopt;
  Sexp secret, data, signature;
  // The public key is passed along with the seed and not worked out from it here, so the two must
  // belong together.
  if (gcry_sexp_build(secret.out(), nullptr, "(private-key (ecc (curve Ed25519)(flags eddsa)(q %b)(d %b)))",
                      static_cast<int>(key.publicKey.size()), key.publicKey.data(),
                      static_cast<int>(key.seed.size()), key.seed.data()) != 0 ||
      !MessageSexp(data, message) || gcry_pk_sign(signature.out(), data.get(), secret.get()) != 0)
    return std::nullopt;
  Ed25519Signature out;
  // The signature is r followed by s: bytes 0 to 31, then 32 to 63.
  if (!TokenBytes(signature.get(), "r", out.data(), 32) || !TokenBytes(signature.get(), "s", out.data() + 32, 32))
    return std::nullopt;
  return out;
}

bool VerifyEd25519(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature) {
  if (!EnsureCryptoLibrary()) return false;
  Sexp publicKey, data, value;
  // A key the library cannot take, a message over the limit and a wrong signature all end in the
  // same false.
  return gcry_sexp_build(publicKey.out(), nullptr, "(public-key (ecc (curve Ed25519)(flags eddsa)(q %b)))",
                         static_cast<int>(key.size()), key.data()) == 0 &&
         MessageSexp(data, message) &&
         gcry_sexp_build(value.out(), nullptr, "(sig-val (eddsa (r %b)(s %b)))", 32, signature.data(), 32,
                         signature.data() + 32) == 0 &&
         gcry_pk_verify(value.get(), data.get(), publicKey.get()) == 0;
}

}  // namespace crypto
