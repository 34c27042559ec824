#include "release_signing.h"

#include "manifest_writer.h"
#include "release_list_signer.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/text_convert.h"

std::optional<ReleaseList> ReadPreviousReleaseList(const std::wstring& previousManifest,
                                                   const crypto::Ed25519PublicKey& key, std::string& problem) {
  const std::wstring path =
      platform::FolderOf(previousManifest) + L"/" + platform::Utf8ToWide(kReleaseSignatureName);
  const std::string name = platform::WideToUtf8(path);
  const std::optional<std::string> text = platform::ReadSmallFile(path, kMaxReleaseSignatureSize);
  if (!text) {
    problem = name + ": cannot be read; --only-changed with --sign takes the unchanged packages from it";
    return std::nullopt;
  }
  ReadReleaseResult read = ReadListOfKnownSigner(*text, platform::FolderOf(previousManifest), key);
  if (!read.list) problem = name + ": " + read.problem;
  return read.list;
}

std::vector<std::string> WriteReleaseSignature(const std::wstring& outFolder, const std::string& manifest,
                                               const std::vector<ReleaseFile>& files, const SigningRequest& request) {
  ReleaseList list;
  list.serial = request.serial;
  list.expires = request.expires;
  list.rollout = request.rollout;
  list.files.push_back({kManifestName, manifest.size(), crypto::Sha256Of(manifest)});
  std::vector<std::string> problems;
  for (const ReleaseFile& file : files) {
    SignedFile entry{platform::WideToUtf8(file.name) + ".acm", file.zipSize, file.packageSha256};
    if (!file.packed) {
      const SignedFile* before = request.previous ? request.previous->Find(entry.name) : nullptr;
      if (!before || before->size != file.zipSize) {
        problems.push_back(entry.name + ": unchanged, but the previous Update.sig does not list it with its size");
        continue;
      }
      entry.sha256 = before->sha256;
    }
    list.files.push_back(std::move(entry));
    list.contents.push_back({platform::WideToUtf8(file.name), file.size, file.contentSha256});
  }
  if (!problems.empty()) return problems;
  list.files.insert(list.files.end(), request.besidePackages.begin(), request.besidePackages.end());
  list.keys = request.keys;
  const std::optional<std::string> text = SignedReleaseText(list, *request.key);
  const std::wstring path = outFolder + L"/" + platform::Utf8ToWide(kReleaseSignatureName);
  if (!text) return {"the secret key cannot sign"};
  if (!WriteFileAtomically(path, *text)) return {platform::WideToUtf8(path) + ": cannot be written"};
  return {};
}
