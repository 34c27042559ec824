#include "keys_file.h"

#include "platform/file_system.h"
#include "platform/text_convert.h"

std::optional<KeysFile> ReadKeysFile(const std::wstring& path, std::string& problem) {
  const std::string name = platform::WideToUtf8(path);
  std::optional<std::string> text = platform::ReadSmallFile(path, kMaxKeysSize);
  if (!text) {
    problem = name + ": missing, unreadable or larger than " + std::to_string(kMaxKeysSize) + " bytes";
    return std::nullopt;
  }
  ReadKeysResult read = ReadKeyChain(*text);
  if (!read.problem.empty()) {
    problem = name + ": " + read.problem;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < read.chain.size(); ++i) {
    if (!read.chain[i].SignaturesHold()) {
      problem = name + ": the signatures of statement " + std::to_string(i + 1) + " (version " +
                std::to_string(read.chain[i].version) + ") do not hold";
      return std::nullopt;
    }
  }
  return KeysFile{std::move(*text), std::move(read.chain)};
}

std::optional<KeysFile> ReadKeysForSigning(const std::wstring& path, const crypto::Ed25519PublicKey& signingKey,
                                           std::int64_t now, std::string& problem) {
  std::optional<KeysFile> keys = ReadKeysFile(path, problem);
  if (!keys) return std::nullopt;
  const KeyStatement& inForce = keys->chain.back();
  const std::string name = platform::WideToUtf8(path) + ": version " + std::to_string(inForce.version);
  if (!inForce.Lists(signingKey))
    problem = name + " does not list the signing key, so clients would refuse the release";
  else if (now >= inForce.expires)
    problem = name + " has expired; lmpublish certify a new statement";
  else
    return keys;
  return std::nullopt;
}

KeysReference ReferenceOf(const KeysFile& keys) {
  return {keys.text.size(), crypto::Sha256Of(keys.text), keys.chain.back().root};
}
