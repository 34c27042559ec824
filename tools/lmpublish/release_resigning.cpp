#include "release_resigning.h"

#include <algorithm>

#include "keys_file.h"
#include "manifest_writer.h"
#include "platform/text_convert.h"
#include "release/release_signature.h"
#include "release_verification.h"
#include "secret_key_file.h"

namespace {

// The key statement the renewed list names: `options.keysFile`, or else the
// folder's own, when the old list names one; it must list the signing key.
std::optional<KeysFile> StatementToName(const PublishOptions& options, const ReleaseList& old,
                                        const crypto::Ed25519PublicKey& key, std::int64_t now, std::string& problem) {
  if (options.keysFile) return ReadKeysForSigning(*options.keysFile, key, now, problem);
  if (!old.keys) return std::nullopt;
  std::optional<KeysFile> own =
      ReadKeysForSigning(options.outFolder + L"/" + platform::Utf8ToWide(kKeysName), key, now, problem);
  if (own && (ReferenceOf(*own).size != old.keys->size || ReferenceOf(*own).sha256 != old.keys->sha256)) {
    problem = std::string(kKeysName) + ": not the one Update.sig lists";
    own.reset();
  }
  if (!own) problem += " (--keys gives another statement)";
  return own;
}

}  // namespace

std::vector<std::string> ResignRelease(const PublishOptions& options, std::int64_t now) {
  std::string problem;
  const std::optional<crypto::Ed25519SecretKey> key = ReadSecretKeyFile(*options.secretKeyFile, problem);
  if (!key) return {problem};
  const std::wstring& folder = options.outFolder;
  ReadReleaseResult read = ReadReleaseFolderList(folder, key->publicKey);
  if (!read.list) return {read.problem + " (resign renews a release signed with this key)"};
  // Signing a folder that is not the listed release would make its
  // difference look published.
  std::vector<std::string> problems = CheckFolderAgainstList(folder, *read.list);
  if (!problems.empty()) return problems;
  const std::optional<KeysFile> keys = StatementToName(options, *read.list, key->publicKey, now, problem);
  if (!problem.empty()) return {problem};

  ReleaseList list = std::move(*read.list);
  const std::uint64_t old = list.serial;
  list.serial = options.serial.value_or(std::max(static_cast<std::uint64_t>(now), old + 1));
  if (list.serial <= old)
    return {"--serial " + std::to_string(list.serial) + ": not above the release's serial " + std::to_string(old)};
  list.expires = now + kSecondsPerDay * options.expiresDays.value_or(kDefaultExpiryDays);
  list.rollout = options.rollout.value_or(list.rollout);
  if (keys) list.keys = ReferenceOf(*keys);
  const std::optional<std::string> text = SignedReleaseText(list, *key);
  if (!text) return {"the secret key cannot sign"};
  // The statement first: the new list names it.
  const std::wstring keysPath = folder + L"/" + platform::Utf8ToWide(kKeysName);
  if (options.keysFile && !WriteFileAtomically(keysPath, keys->text))
    return {platform::WideToUtf8(keysPath) + ": cannot be written"};
  const std::wstring path = folder + L"/" + platform::Utf8ToWide(kReleaseSignatureName);
  if (!WriteFileAtomically(path, *text)) return {platform::WideToUtf8(path) + ": cannot be written"};
  return {};
}
