// The engine's check of a signed release before anything of it is used.
#include <chrono>

#include "engine/update_engine.h"
#include "log/log.h"
#include "net/byte_count_observer.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/text_convert.h"
#include "release/release_keys.h"

namespace {

std::int64_t UnixTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool CUpdateEngine::RefuseRelease(const std::wstring& why) {
  LMU_LOG(L"the release is refused: %s", why.c_str());
  releaseRefused = true;
  signedRelease.reset();
  return false;
}

bool CUpdateEngine::ReadReleaseList() {
  signedRelease.reset();
  if (!trust.publicKey) {
    LMU_LOG(L"releases are not verified: no update_public_key is configured");
    return true;
  }
  const std::wstring signatureName = platform::Utf8ToWide(kReleaseSignatureName);
  const std::optional<crypto::Ed25519PublicKey> key = ParsePublicKey(platform::WideToUtf8(*trust.publicKey));
  if (!key) return RefuseRelease(L"update_public_key is not a public key");

  std::optional<std::string> text;
  if (localManifest) {
    text = platform::ReadSmallFile(platform::FolderOf(manifestPath) + L"/" + signatureName, kMaxReleaseSignatureSize);
  } else {
    const std::wstring path = workFolder + L"/" + signatureName;
    ByteCountObserver counter(bytesDownloaded, nullptr);
    const DownloadJob job{downloadRoot + L"/" + signatureName, path, L"", &counter, kMaxReleaseSignatureSize};
    if (Downloads().Run({job}, nullptr)[0] == DOWNLOAD_OK)
      text = platform::ReadSmallFile(path, kMaxReleaseSignatureSize);
    else
      LMU_LOG(L"cause: %s", Downloads().FailureCause(0).c_str());
    platform::DeleteFile(path);
  }
  if (!text) return RefuseRelease(signatureName + L" cannot be had");
  ReadReleaseResult read = ReadSignedRelease(*text, *key);
  if (!read.list) return RefuseRelease(platform::Utf8ToWide(read.problem));

  if (UnixTimeNow() >= read.list->expires)
    return RefuseRelease(L"the release expired (Unix time " + std::to_wstring(read.list->expires) + L")");
  if (read.list->serial < trust.lastSerial)
    return RefuseRelease(L"its serial " + std::to_wstring(read.list->serial) +
                         L" is older than the last one accepted, " + std::to_wstring(trust.lastSerial));
  // One serial names one list: another list under the accepted serial is a second release.
  if (read.list->serial == trust.lastSerial && trust.lastSerial != 0 && trust.lastList != read.list->digest)
    return RefuseRelease(L"its serial " + std::to_wstring(read.list->serial) +
                         L" was accepted for another list; a new release needs a higher serial");
  LMU_LOG(L"the release is signed, serial %llu", static_cast<unsigned long long>(read.list->serial));
  signedRelease = std::move(read.list);
  heldBack = HeldBackByRollout();
  return true;
}

bool CUpdateEngine::LoadManifest() {
  manifestBytes.reset();
  manifestCause.clear();
  const SignedFile* listed = signedRelease ? signedRelease->Find(kManifestName) : nullptr;
  // Read and write access, as the manifest was always opened: a read-only file is refused.
  platform::File file = platform::File::Open(manifestPath, platform::File::Mode::ReadWrite);
  const std::uint64_t limit = listed ? listed->size : kMaxManifestSize;
  std::string bytes;
  bool read = file.IsOpen();
  while (read && bytes.size() <= limit) {
    char piece[65536];
    const long long got = file.Read(piece, sizeof piece);
    read = got >= 0;
    if (got <= 0) break;
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  if (!read) {
    manifestCause = platform::LastErrorText();
    return signedRelease ? RefuseRelease(L"Update.ini cannot be read: " + manifestCause) : true;
  }
  if (listed && (bytes.size() != listed->size || crypto::Sha256Of(bytes) != listed->sha256))
    return RefuseRelease(L"Update.ini is not the one Update.sig lists");
  if (bytes.size() > limit) {
    manifestCause = L"the manifest is larger than " + std::to_wstring(kMaxManifestSize) + L" bytes";
    return true;
  }
  manifestBytes = std::move(bytes);
  return true;
}
