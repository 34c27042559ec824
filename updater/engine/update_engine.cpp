#include "engine/update_engine.h"

#include "log/log.h"
#include "net/byte_count_observer.h"
#include "net/url_parts.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"

namespace {

const wchar_t kWorkFolderName[] = L"lumora";

}  // namespace

CUpdateEngine::~CUpdateEngine() {
  // Only a working folder without data goes: nothing of a later resume is lost.
  if (!workFolder.empty() && FolderDataSize(workFolder) == 0) platform::RemoveFolderTree(workFolder);
  updateList.Clear();
}

void CUpdateEngine::Init(const std::wstring& source, const std::wstring& install,
                         const std::wstring& baseFolder) {
  localManifest = 0;
  downloadRoot = source;
  installFolder = install;
  CreateWorkFolder(baseFolder);
  workFolder = baseFolder + L"/" + kWorkFolderName;
}

std::int32_t CUpdateEngine::CreateWorkFolder(const std::wstring& baseFolder) {
  platform::CreateFolderChain(baseFolder + L"/" + kWorkFolderName);
  return 1;
}

std::int32_t CUpdateEngine::DownloadManifest() {
  if (releaseRefused) return 0;
  if (!trust.problem.empty()) return RefuseRelease(trust.problem);
  localManifest = downloadRoot.size() >= 2 && downloadRoot[0] == L'&' && downloadRoot[1] == L'&';
  if (localManifest) {
    downloadRoot.erase(0, 2);
    manifestPath = downloadRoot;
    LMU_LOG(L"the ini file download success");
    if (!ReadReleaseList()) return 0;
    if (heldBack) return HoldBack();
    if (!LoadManifest()) return 0;
    manifestReady = 1;
    return 1;
  }
  manifestPath = workFolder + L"/Update.ini";
  // A signed release's list comes first: it bounds the manifest.
  if (trust.Verifies() && !ReadReleaseList()) return 0;
  if (heldBack) return HoldBack();
  const SignedFile* listed = signedRelease ? signedRelease->Find(kManifestName) : nullptr;
  std::wstring address = downloadRoot + L"/Update.ini";
  LMU_LOG(L"begin to download the ini file, url=\"%s, filePath = \"%s\"", AddressForLog(address).c_str(),
          manifestPath.c_str());
  ByteCountObserver counter(bytesDownloaded, nullptr);
  const DownloadResult result =
      Downloads()
          .Run({DownloadJob{address, manifestPath, L"", &counter, listed ? listed->size : kMaxManifestSize}}, nullptr)
          .front();
  if (result != DOWNLOAD_OK) {
    LMU_LOG(L"ini file downlod failed and errorID = %ld", static_cast<long>(result));
    LMU_LOG(L"cause: %s", Downloads().FailureCause(0).c_str());
    platform::DeleteFile(manifestPath);
    // A signed release's manifest that cannot be had as listed is not tried again.
    return listed ? RefuseRelease(L"Update.ini is not the one Update.sig lists") : 0;
  }
  LMU_LOG(L"the ini file download success");
  if ((!trust.Verifies() && !ReadReleaseList()) || !LoadManifest()) {
    platform::DeleteFile(manifestPath);
    return 0;
  }
  manifestReady = 1;
  return 1;
}

CDownloadBatch& CUpdateEngine::Downloads() {
  if (!downloads) {
    // Which proxy the transfers use, and an unreachable one given up, go to the log.
    if (!downloadOptions.notice) downloadOptions.notice = [](const std::wstring& line) { LMU_LOG(L"%s", line.c_str()); };
    downloads = std::make_unique<CDownloadBatch>(downloadOptions);
  }
  return *downloads;
}

std::uint64_t CUpdateEngine::FolderDataSize(const std::wstring& folder) const {
  std::uint64_t total = 0;
  platform::FolderWalk walk;
  // A folder that cannot be listed may hold data: it counts as one byte.
  walk.leave = [&total](const std::wstring&, const platform::FolderEntry& entry, bool listed) {
    total += entry.isDirectory ? (listed ? 0 : 1) : entry.size;
  };
  return platform::WalkFolder(folder, walk) ? total : 1;
}
