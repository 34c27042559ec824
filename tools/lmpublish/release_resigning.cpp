#include "release_resigning.h"

#include <algorithm>

#include "manifest_writer.h"
#include "platform/text_convert.h"
#include "release/release_signature.h"
#include "release_verification.h"
#include "secret_key_file.h"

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

  ReleaseList list = std::move(*read.list);
  const std::uint64_t old = list.serial;
  list.serial = options.serial.value_or(std::max(static_cast<std::uint64_t>(now), old + 1));
  if (list.serial <= old)
    return {"--serial " + std::to_string(list.serial) + ": not above the release's serial " + std::to_string(old)};
  list.expires = now + kSecondsPerDay * options.expiresDays.value_or(kDefaultExpiryDays);
  list.rollout = options.rollout.value_or(list.rollout);
  const std::optional<std::string> text = SignedReleaseText(list, *key);
  if (!text) return {"the secret key cannot sign"};
  const std::wstring path = folder + L"/" + platform::Utf8ToWide(kReleaseSignatureName);
  if (!WriteFileAtomically(path, *text)) return {platform::WideToUtf8(path) + ": cannot be written"};
  return {};
}
