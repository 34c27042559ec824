// Updating a file through a delta: when the installed file is the source of
// one of the release's deltas, the delta is fetched and applied instead of
// the package being fetched and unpacked. Whatever goes wrong, the package
// is fetched as before.
#include <deque>

#include "delta/delta_applier.h"
#include "delta/delta_list.h"
#include "engine/package_check.h"
#include "engine/update_engine.h"
#include "engine/work_path.h"
#include "log/log.h"
#include "log/outside_text.h"
#include "net/byte_count_observer.h"
#include "net/download_batch.h"
#include "platform/file_system.h"
#include "platform/text_convert.h"

namespace {

// The file name of a targetpath value, whose folders the manifest separates with '\\'.
std::wstring TargetName(const std::wstring& target) { return target.substr(target.find_last_of(L"\\/") + 1); }

const delta::DeltaEntry* DeltaFor(const std::vector<delta::DeltaEntry>& entries, const UpdateFileInfo& record,
                                  std::uint32_t installedCrc) {
  for (const delta::DeltaEntry& entry : entries)
    if (entry.newCrc == record.crc && entry.oldCrc == installedCrc &&
        TargetName(entry.target) == record.fileName)
      return &entry;
  return nullptr;
}

}  // namespace

void CUpdateEngine::FetchDeltaList() {
  deltaList.reset();
  const SignedFile* expected = signedRelease ? signedRelease->Find(delta::kDeltaListName) : nullptr;
  if (signedRelease && !expected) return;
  const std::wstring path = workFolder + L"/" + platform::Utf8ToWide(delta::kDeltaListName);
  platform::DeleteFile(path);
  std::optional<PackageCheck> check;
  ByteCountObserver counter(bytesDownloaded, expected ? &check.emplace(*expected, path) : nullptr);
  const DownloadJob job{downloadRoot + L"/" + platform::Utf8ToWide(delta::kDeltaListName), path, L"", &counter,
                        delta::kMaxDeltaListSize};
  const std::optional<std::string> text = Downloads().Run({job}, nullptr).front() == DOWNLOAD_OK
                                              ? platform::ReadSmallFile(path, delta::kMaxDeltaListSize)
                                              : std::nullopt;
  platform::DeleteFile(path);
  if (text) deltaList = delta::ReadDeltaList(*text);
}

std::set<const UpdateFileInfo*> CUpdateEngine::UpdateThroughDeltas(
    const std::vector<const UpdateFileInfo*>& pending) {
  std::set<const UpdateFileInfo*> made;
  if (localManifest) return made;
  // Only a file already installed can have a delta: the list is asked for
  // only when a changed file has an installed copy.
  std::vector<std::pair<const UpdateFileInfo*, std::wstring>> installed;
  for (const UpdateFileInfo* r : pending) {
    std::wstring path = installFolder + L"/" + r->subFolder + r->fileName;
    if (!r->inSystemFolder && platform::PathExists(path)) installed.emplace_back(r, std::move(path));
  }
  if (installed.empty()) return made;
  FetchDeltaList();
  if (!deltaList || deltaList->empty()) return made;

  struct Candidate {
    const UpdateFileInfo* record;
    std::wstring installed;
    std::wstring deltaName;
  };
  std::vector<Candidate> candidates;
  std::vector<DownloadJob> jobs;
  std::deque<PackageCheck> checks;
  std::deque<ByteCountObserver> counters;
  for (const auto& [r, path] : installed) {
    const delta::DeltaEntry* entry = DeltaFor(*deltaList, *r, InstalledCrc(path));
    if (!entry) continue;
    const SignedFile* expected = signedRelease ? signedRelease->Find(platform::WideToUtf8(entry->name)) : nullptr;
    if (signedRelease && !expected) continue;
    const std::wstring target = WorkPath(workFolder, *r, L".delta");
    PackageCheck* check = expected ? &checks.emplace_back(*expected, target) : nullptr;
    jobs.push_back(
        {downloadRoot + L"/" + entry->name, target, target + L".tag", &counters.emplace_back(bytesDownloaded, check)});
    candidates.push_back({r, path, entry->name});
  }
  if (jobs.empty()) return made;

  // Each delta is applied as soon as it and those before it have arrived,
  // while later ones still download; the rest once the batch has ended.
  std::vector<bool> settled(jobs.size(), false);
  auto settle = [&](std::size_t j, DownloadResult result) {
    settled[j] = true;
    const UpdateFileInfo& record = *candidates[j].record;
    const std::wstring unpacked = WorkPath(workFolder, record, L"");
    std::wstring why;
    if (result == DOWNLOAD_REFUSED) {
      why = L"not the delta the signed release lists";
    } else if (result != DOWNLOAD_OK) {
      why = L"not fetched";
    } else if (const auto header = delta::ReadDeltaFileHeader(jobs[j].targetPath);
               header && header->newCrc != record.crc) {
      why = L"the result's CRC-32 is not the manifest's";
    } else {
      // The result is checked as an unpacked package is: the applier checks its
      // CRC-32 as it writes it against the delta's, now known to be the manifest's.
      const delta::DeltaResult applied =
          delta::ApplyDeltaFile(jobs[j].targetPath, candidates[j].installed, unpacked, false);
      if (applied != delta::DeltaResult::Ok) why = delta::DescribeDeltaResult(applied);
    }
    platform::DeleteFile(jobs[j].targetPath);
    platform::DeleteFile(jobs[j].resumePath);
    if (why.empty()) {
      LMU_LOG(L"file(%s) made from the delta %s", OutsideText(record.fileName).c_str(),
              OutsideText(candidates[j].deltaName).c_str());
      made.insert(&record);
    } else {
      platform::DeleteFile(unpacked);
      LMU_LOG(L"file(%s) delta %s unused (%s); the package is fetched", OutsideText(record.fileName).c_str(),
              OutsideText(candidates[j].deltaName).c_str(), why.c_str());
    }
  };
  const std::vector<DownloadResult> results = Downloads().Run(jobs, [&](std::size_t j, DownloadResult result) {
    settle(j, result);
    return true;
  });
  for (std::size_t j = 0; j < jobs.size(); ++j)
    if (!settled[j]) settle(j, results[j]);
  return made;
}
