// The engine's check of a signed release before anything of it is used.
#include <chrono>

#include "engine/update_engine.h"
#include "log/log.h"
#include "net/byte_count_observer.h"
#include "net/http_download.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/text_convert.h"
#include "release/file_digest.h"
#include "release/release_keys.h"

namespace {

std::int64_t UnixTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool CUpdateEngine::CheckReleaseSignature() {
  signedRelease.reset();
  if (!trust.publicKey) {
    LMU_LOG(L"releases are not verified: no update_public_key is configured");
    return true;
  }
  const std::wstring signatureName = platform::Utf8ToWide(kReleaseSignatureName);
  const auto refuse = [&](const std::wstring& why) {
    LMU_LOG(L"the release is refused: %s", why.c_str());
    releaseRefused = true;
    return false;
  };
  const std::optional<crypto::Ed25519PublicKey> key = ParsePublicKey(platform::WideToUtf8(*trust.publicKey));
  if (!key) return refuse(L"update_public_key is not a public key");

  std::optional<std::string> text;
  if (localManifest) {
    text = platform::ReadSmallFile(platform::FolderOf(manifestPath) + L"/" + signatureName, kMaxReleaseSignatureSize);
  } else {
    const std::wstring path = workFolder + L"/" + signatureName;
    CHttpDownload download;
    ByteCountObserver counter(bytesDownloaded, nullptr);
    download.SetObserver(&counter);
    if (download.Download(downloadRoot + L"/" + signatureName, path) == DOWNLOAD_OK)
      text = platform::ReadSmallFile(path, kMaxReleaseSignatureSize);
    platform::DeleteFile(path);
  }
  if (!text) return refuse(signatureName + L" cannot be had");
  ReadReleaseResult read = ReadSignedRelease(*text, *key);
  if (!read.list) return refuse(platform::Utf8ToWide(read.problem));

  const SignedFile* manifest = read.list->Find(kManifestName);
  const std::optional<FileDigest> digest = DigestOfFile(manifestPath);
  if (!digest || digest->size != manifest->size || digest->sha256 != manifest->sha256)
    return refuse(L"Update.ini is not the one Update.sig lists");
  if (UnixTimeNow() >= read.list->expires)
    return refuse(L"the release expired (Unix time " + std::to_wstring(read.list->expires) + L")");
  if (read.list->serial < trust.lastSerial)
    return refuse(L"its serial " + std::to_wstring(read.list->serial) + L" is older than the last one accepted, " +
                  std::to_wstring(trust.lastSerial));
  LMU_LOG(L"the release is signed, serial %llu", static_cast<unsigned long long>(read.list->serial));
  signedRelease = std::move(read.list);
  return true;
}
