#include "public_key_argument.h"

#include "platform/file_system.h"
#include "platform/text_convert.h"
#include "release/release_keys.h"

namespace {
constexpr std::size_t kMaxPublicKeyFile = 4096;
}

std::optional<crypto::Ed25519PublicKey> ReadPublicKeyArgument(const std::string& argument) {
  if (std::optional<crypto::Ed25519PublicKey> key = ParsePublicKey(argument)) return key;
  const std::optional<std::string> text = platform::ReadSmallFile(platform::Utf8ToWide(argument), kMaxPublicKeyFile);
  return text ? ParsePublicKey(*text) : std::nullopt;
}
