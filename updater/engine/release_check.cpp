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
#include "release/release_authentication.h"
#include "release/release_keys.h"

namespace {

// Whole seconds since the Unix epoch, the unit in which the list gives its expiry.
std::int64_t UnixTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Returns false so that a failed check can log, drop the list and leave its caller in one
// statement. The `why` text must not live inside signedRelease, which is reset here.
bool CUpdateEngine::RefuseRelease(const std::wstring& why) {
  LMU_LOG(L"the release is refused: %s", why.c_str());
  releaseRefused = true;
  signedRelease.reset();
  return false;
}

std::optional<std::string> CUpdateEngine::ReadIndexFile(const std::string& name, std::uint64_t limit) {
  const std::wstring wideName = platform::Utf8ToWide(name);
  if (localManifest)
    return platform::ReadSmallFile(platform::FolderOf(manifestPath) + L"/" + wideName, static_cast<std::size_t>(limit));
  const std::wstring path = workFolder + L"/" + wideName;
  ByteCountObserver counter(bytesDownloaded, nullptr);
  const DownloadJob job{downloadRoot + L"/" + wideName, path, L"", &counter, limit};
  std::optional<std::string> text;
  if (Downloads().Run({job}, nullptr)[0] == DOWNLOAD_OK)
    text = platform::ReadSmallFile(path, static_cast<std::size_t>(limit));
  else
    LMU_LOG(L"cause: %s", Downloads().FailureCause(0).c_str());
  platform::DeleteFile(path);
  return text;
}

bool CUpdateEngine::ReadReleaseList() {
  signedRelease.reset();
  acceptedKeys.reset();
  if (!trust.Verifies()) {
    LMU_LOG(L"releases are not verified: no update_public_key is configured");
    return true;
  }
  // Once a root is kept, the signing key alone is no way in.
  ReleaseAuthority authority;
  if (trust.rootKey) {
    const std::optional<crypto::Ed25519PublicKey> root = ParsePublicKey(platform::WideToUtf8(*trust.rootKey));
    if (!root) return RefuseRelease(L"update_root_key is not a public key");
    authority.root = KeysTrust{*root, trust.keysVersion};
  } else {
    authority.signingKey = ParsePublicKey(platform::WideToUtf8(*trust.publicKey));
    if (!authority.signingKey) return RefuseRelease(L"update_public_key is not a public key");
  }
  const std::optional<std::string> text = ReadIndexFile(kReleaseSignatureName, kMaxReleaseSignatureSize);
  if (!text) return RefuseRelease(platform::Utf8ToWide(kReleaseSignatureName) + L" cannot be had");
  AuthenticatedRelease read = AuthenticateRelease(
      *text, authority, UnixTimeNow(),
      [this](const KeysReference& listed) { return ReadIndexFile(kKeysName, listed.size); });
  if (!read.list) {
    const std::wstring problem = platform::Utf8ToWide(read.problem);
    if (!authority.root && !read.problem.starts_with(kKeysName)) return RefuseRelease(problem);
    // Which check of the key statement failed is the cause.
    LMU_LOG(L"cause: %s", problem.c_str());
    return RefuseRelease(L"its signing key is not certified by a sound key statement");
  }

  if (UnixTimeNow() >= read.list->expires)
    return RefuseRelease(L"the release expired (Unix time " + std::to_wstring(read.list->expires) + L")");
  const KeyStatement* statement = read.statement ? &*read.statement : nullptr;
  // A statement newer than the accepted one may let serials from its floor
  // in again: the way back from a stolen key's huge serial, once per version.
  const bool floorLowered = statement && statement->serialFloor && statement->version > trust.keysVersion;
  if (floorLowered) {
    if (read.list->serial < *statement->serialFloor)
      return RefuseRelease(L"its serial " + std::to_wstring(read.list->serial) + L" is below the serial floor " +
                           std::to_wstring(*statement->serialFloor) + L" of key statement version " +
                           std::to_wstring(statement->version));
    LMU_LOG(L"key statement version %llu accepts serials from %llu again",
            static_cast<unsigned long long>(statement->version),
            static_cast<unsigned long long>(*statement->serialFloor));
  } else if (read.list->serial < trust.lastSerial) {
    return RefuseRelease(L"its serial " + std::to_wstring(read.list->serial) +
                         L" is older than the last one accepted, " + std::to_wstring(trust.lastSerial));
  } else if (read.list->serial == trust.lastSerial && trust.lastSerial != 0 && trust.lastList != read.list->digest) {
    // One serial names one list: another list under the accepted serial is a second release.
    return RefuseRelease(L"its serial " + std::to_wstring(read.list->serial) +
                         L" was accepted for another list; a new release needs a higher serial");
  }
  if (statement) {
    LMU_LOG(L"the signing key is listed in key statement version %llu of root %s",
            static_cast<unsigned long long>(statement->version),
            platform::Utf8ToWide(PublicKeyText(statement->root)).c_str());
    acceptedKeys = KeysTrust{statement->root, statement->version};
  }
  LMU_LOG(L"the release is signed, serial %llu", static_cast<unsigned long long>(read.list->serial));
  signedRelease = std::move(read.list);
  heldBack = HeldBackByRollout();
  return true;
}

// Reads the manifest into manifestBytes and, when the signed list names it, compares size and
// digest first. Without a signed release, a manifest that cannot be read or is too large still
// returns true: manifestBytes stays empty and manifestCause says why.
bool CUpdateEngine::LoadManifest() {
  manifestBytes.reset();
  manifestCause.clear();
  // Points into signedRelease, so it must not be used after RefuseRelease, which resets that list.
  const SignedFile* listed = signedRelease ? signedRelease->Find(kManifestName) : nullptr;
  // Read and write access, as the manifest was always opened: a read-only file is refused.
  platform::File file = platform::File::Open(manifestPath, platform::File::Mode::ReadWrite);
  const std::uint64_t limit = listed ? listed->size : kMaxManifestSize;
  std::string bytes;
  bool read = file.IsOpen();
  // Reading goes on until the limit is passed, not just reached, so that an oversized file shows.
  // With a limit of 100000, full pieces give 65536, then 131072, and the loop stops; at most one
  // piece is held beyond the limit.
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
  // The cheap size comparison comes first, so a file of the wrong length is never hashed.
  if (listed && (bytes.size() != listed->size || crypto::Sha256Of(bytes) != listed->sha256))
    return RefuseRelease(L"Update.ini is not the one Update.sig lists");
  // Only an unlisted manifest can get here too large, as a listed one was refused above; the limit
  // is then kMaxManifestSize, as the message says.
  if (bytes.size() > limit) {
    manifestCause = L"the manifest is larger than " + std::to_wstring(kMaxManifestSize) + L" bytes";
    return true;
  }
  manifestBytes = std::move(bytes);
  return true;
}
