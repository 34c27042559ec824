// Carrying out the update list: download, unpack and check, install, run, register.
#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "archive/cnk_zip.h"
#include "engine/package_check.h"
#include "engine/update_engine.h"
#include "engine/work_path.h"
#include "log/log.h"
#include "net/byte_count_observer.h"
#include "net/download_batch.h"
#include "net/url_parts.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/path_parts.h"
#include "platform/program_start.h"
#include "platform/sync_files.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"
#include "platform/thread.h"
#include "release/file_digest.h"

using platform::FolderOf;
using platform::NameOf;

namespace {

constexpr wchar_t kEndMarker[] = L"lmUpdateEnd.txt";
// Pause after every extraction.
constexpr unsigned kExtractPauseMs = 10;

// The most bytes a package may take: the listed size in a signed release,
// else far more than the manifest's sizes allow, so that a server that
// streams without end cannot fill the disk.
std::uint64_t PackageLimit(const UpdateFileInfo& record, const SignedFile* listed) {
  if (listed) return listed->size;
  const std::uint64_t announced = static_cast<std::uint64_t>(std::max({record.zipSize, record.length, 0}));
  return 2 * announced + (16u << 20);
}

}  // namespace

UpdateStatus CUpdateEngine::RunTasks(MessageTarget* window, bool withWindow) {
  if (!manifestReady) {
    LMU_LOG(L"do not find the ini file");
    return UPDATE_ERR_MANIFEST;
  }
  // Up to date: the release is not this installation's yet, and is not recorded as accepted.
  if (heldBack) return UPDATE_OK;
  // The parse logged why; nothing is fetched for a release that cannot be installed.
  if (!taskRefusal.empty()) return UPDATE_ERR_MANIFEST;
  // Whatever the run may make beside the installed files is on record first,
  // the rights probes too.
  if (updateList.head && !BeginJournal()) {
    phase = RunPhase::Download;
    LMU_LOG(L"the install journal cannot be written");
    LMU_LOG(L"cause: %s", failureCause.c_str());
    return UPDATE_ERR_DOWNLOAD;
  }
  // A run that could not install fetches nothing.
  if (!CheckInstallRights()) {
    CloseInstallJournal(false);
    phase = RunPhase::Copy;
    return UPDATE_ERR_COPY;
  }
  phase = RunPhase::Download;
  SendUpdateMessage(window, WM_UPDATE_DOWNLOADING);
  // Each package is unpacked as soon as it and every one before it are in,
  // while later ones download, and its install temporary written; the unpack
  // and copy phases report the outcomes.
  stagedEarly.clear();
  foldersMadeEarly.clear();
  if (!localManifest) {
    for (const UpdateFileInfo* r = updateList.head; r; r = r->next) stagedEarly[r];
    unpackQueue = std::make_unique<UnpackQueue>([this](const UpdateFileInfo& r) {
      const UnpackOutcome outcome = UnpackRecord(r);
      if (outcome == UnpackOutcome::Unpacked) StageEarly(r);
      return outcome;
    });
  }
  const bool downloaded = DownloadPackages(window);
  if (downloaded) {
    phase = RunPhase::Unpack;
    SendUpdateMessage(window, WM_UPDATE_UNPACKING);
  }
  const bool unpacked = downloaded && UnpackPackages(window);
  unpackQueue.reset();
  if (!downloaded || !unpacked) {
    DropEarlyStaging();
    CloseInstallJournal(false);
  }
  if (!downloaded) return UPDATE_ERR_DOWNLOAD;
  if (!unpacked) return UPDATE_ERR_UNPACK;
  phase = RunPhase::Copy;
  SendUpdateMessage(window, WM_UPDATE_COPYING);

  const std::wstring endMarker = workFolder + L"/" + kEndMarker;
  platform::File::Open(endMarker, platform::File::Mode::CreateTruncate);
  // In windowed mode the user has already let the client be closed.
  if (!withWindow && clientRunningCheck && clientRunningCheck()) {
    DropEarlyStaging();
    CloseInstallJournal(false);
    return UPDATE_ERR_MANIFEST;
  }
  if (!CopyFiles(window)) return UPDATE_ERR_COPY;
  platform::DeleteFile(endMarker);
  platform::DeleteFile(manifestPath);

  phase = RunPhase::Run;
  RunFiles();
  phase = RunPhase::Register;
  SendUpdateMessage(window, WM_UPDATE_REGISTERING);
  RegisterFiles();
  FinishInstall();
  // The release's serial went to the store before its first rename.
  if (acceptedKeys && acceptedKeysStore && !acceptedKeysStore(*acceptedKeys)) {
    LMU_LOG(L"the key statement's root and version could not be stored");
    return UPDATE_ERR_COPY;
  }
  return UPDATE_OK;
}

bool CUpdateEngine::DownloadPackages(MessageTarget* window) {
  // Every record in list order, and a job for each whose package must be
  // fetched, with the check of its bytes when the release is signed.
  std::vector<const UpdateFileInfo*> records;
  std::vector<DownloadJob> jobs;
  std::vector<std::size_t> recordOfJob;
  std::deque<PackageCheck> checks;
  std::vector<PackageCheck*> checkOfJob;
  std::deque<ByteCountObserver> counters;
  for (const UpdateFileInfo* r = updateList.head; r; r = r->next) {
    const SignedFile* expected = SignedPackage(*r);
    if (signedRelease && (!SignedContent(*r) || (!expected && !localManifest))) {
      LMU_LOG(L"file(%s) is not in the signed release list", r->fileName.c_str());
      return false;
    }
    DownloadJob job;
    const Leftover leftover = PackageJob(*r, job);
    if (leftover == Leftover::Failed) {
      LMU_LOG(L"file(%s) left by an earlier run cannot be removed", r->fileName.c_str());
      LMU_LOG(L"cause: %s", failureCause.c_str());
      return false;
    }
    // The local form fetches nothing: with a signed list, what is missing or
    // unchecked fails the run instead of being left out.
    if (leftover == Leftover::Fetch && localManifest && signedRelease) {
      LMU_LOG(L"file(%s) is not the content the signed release lists", r->fileName.c_str());
      return false;
    }
    if (leftover == Leftover::Fetch && !localManifest) {
      checkOfJob.push_back(expected ? &checks.emplace_back(*expected, job.targetPath) : nullptr);
      job.observer = &counters.emplace_back(bytesDownloaded, checkOfJob.back());
      jobs.push_back(std::move(job));
      recordOfJob.push_back(records.size());
    }
    records.push_back(r);
  }
  // Records made from a delta need no package.
  std::vector<const UpdateFileInfo*> pending;
  for (std::size_t index : recordOfJob) pending.push_back(records[index]);
  const std::set<const UpdateFileInfo*> made = UpdateThroughDeltas(pending);
  for (std::size_t j = jobs.size(); j-- > 0;) {
    if (!made.count(records[recordOfJob[j]])) continue;
    jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(j));
    recordOfJob.erase(recordOfJob.begin() + static_cast<std::ptrdiff_t>(j));
    checkOfJob.erase(checkOfJob.begin() + static_cast<std::ptrdiff_t>(j));
  }
  // A package whose bytes are not the listed ones is refused by its check,
  // which stops the batch as a failed transfer does, and removed.
  auto remove = [&](std::size_t j) {
    platform::DeleteFile(jobs[j].targetPath);
    platform::DeleteFile(jobs[j].resumePath);
  };
  // A whole package gets its name. A working file: every use checks it
  // again, so it needs no flush.
  auto keep = [&](std::size_t j) {
    return platform::RenameFile(jobs[j].targetPath, WorkPath(workFolder, *records[recordOfJob[j]], L".acm"));
  };

  // Transfers end in any order; the log and the window hear of them in list order.
  std::size_t next = 0;
  auto passUpTo = [&](std::size_t end) {
    for (; next < end; ++next) {
      LMU_LOG(L"begin to download file(%s)", records[next]->fileName.c_str());
      if (unpackQueue) unpackQueue->Add(records[next]);
      SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
      LMU_LOG(L"file(%s) download success!", records[next]->fileName.c_str());
    }
  };
  bool ok = true;
  CDownloadBatch& batch = Downloads();
  std::vector<DownloadResult> results =
      batch.Run(jobs, [&](std::size_t j, DownloadResult result) {
        passUpTo(recordOfJob[j]);
        const UpdateFileInfo& record = *records[next];
        std::wstring cause = batch.FailureCause(j);
        if (result == DOWNLOAD_OK) {
          if (keep(j)) {
            passUpTo(next + 1);
            return true;
          }
          result = DOWNLOAD_FILE_ERROR;
          cause = platform::LastErrorText();
        }
        LMU_LOG(L"begin to download file(%s)", record.fileName.c_str());
        if (result == DOWNLOAD_REFUSED) {
          remove(j);
          LMU_LOG(L"file(%s) is not the package the signed release lists; removed", record.fileName.c_str());
        } else {
          LMU_LOG(L"file\uFF08%s\uFF09download failed! and ErrorID = %ld", record.fileName.c_str(),
                  static_cast<long>(result));
        }
        LMU_LOG(L"file\uFF08%s\uFF09download failed!", record.fileName.c_str());
        if (result != DOWNLOAD_REFUSED) LMU_LOG(L"cause: %s", cause.c_str());
        ok = false;
        return false;
      });
  if (!ok) {
    // Packages that arrived whole behind the failure are kept for the next run.
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      if (recordOfJob[j] <= next) continue;
      if (results[j] == DOWNLOAD_OK) keep(j);
      if (results[j] == DOWNLOAD_REFUSED) remove(j);
    }
    return false;
  }
  passUpTo(records.size());
  return true;
}

const SignedFile* CUpdateEngine::SignedPackage(const UpdateFileInfo& record) const {
  return signedRelease ? signedRelease->Find(platform::WideToUtf8(record.fileName + L".acm")) : nullptr;
}

const SignedFile* CUpdateEngine::SignedContent(const UpdateFileInfo& record) const {
  return signedRelease ? signedRelease->FindContent(platform::WideToUtf8(record.fileName)) : nullptr;
}

CUpdateEngine::Leftover CUpdateEngine::PackageJob(const UpdateFileInfo& record, DownloadJob& job) {
  if (!record.subFolder.empty()) platform::CreateFolderChain(workFolder + L"/" + record.subFolder);
  const std::wstring package = WorkPath(workFolder, record, L".acm");
  const std::wstring unpacked = WorkPath(workFolder, record, L"");
  // What cannot be removed could be used unchecked later: the run fails.
  const auto removed = [this](const std::wstring& path) {
    if (platform::DeleteFile(path) || !platform::PathExists(path)) return true;
    failureCause = platform::LastErrorText();
    return false;
  };
  // A file an earlier run unpacked is used only when it is the announced one
  // (not one of an older release, nor a torn one); otherwise it is made anew.
  if (platform::PathExists(unpacked)) {
    const SignedFile* content = SignedContent(record);
    if (content ? IsListedDigest(DigestOfFile(unpacked), *content) : checksum.CheckFile(unpacked, record.crc))
      return Leftover::Ready;
    LMU_LOG(L"file(%s) found unpacked with another checksum", record.fileName.c_str());
    if (!removed(unpacked)) return Leftover::Failed;
  }
  if (localManifest) return Leftover::Fetch;
  // A package an earlier run fetched must be this release's when there is a list.
  if (platform::PathExists(package)) {
    const SignedFile* listed = SignedPackage(record);
    if (!listed || IsListedDigest(DigestOfFile(package), *listed)) return Leftover::Ready;
    if (!removed(package)) return Leftover::Failed;
  }
  job.url = downloadRoot + L"/" + record.fileName + L".acm";
  job.targetPath = package + L".tmp";
  job.resumePath = package + L".tag";
  job.maxBytes = PackageLimit(record, SignedPackage(record));
  return Leftover::Fetch;
}

bool CUpdateEngine::UnpackPackages(MessageTarget* window) {
  for (UpdateFileInfo* r = updateList.head; r; r = r->next) {
    LMU_LOG(L"begin to uncompress the file(%s)", r->fileName.c_str());
    const UnpackOutcome outcome = unpackQueue && unpackQueue->Holds(r) ? unpackQueue->Wait(r) : UnpackRecord(*r);
    // A package goes only here, so that a failed download phase leaves every
    // package it fetched; a bad one is fetched anew by the next run.
    if (!localManifest || platform::PathExists(WorkPath(workFolder, *r, L""))) {
      platform::DeleteFile(WorkPath(workFolder, *r, L".acm"));
    }
    if (outcome == UnpackOutcome::NotListedPackage)
      LMU_LOG(L"file(%s) is not the package the signed release lists; removed", r->fileName.c_str());
    if (outcome == UnpackOutcome::NotAnnouncedContent)
      LMU_LOG(L"file(%s) is not the content the manifest announces", r->fileName.c_str());
    if (outcome != UnpackOutcome::Unpacked) {
      LMU_LOG(L"file(%s) uncompress failed!", r->fileName.c_str());
      return false;
    }
    SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
    LMU_LOG(L"file(%s) uncompress success", r->fileName.c_str());
  }
  return true;
}

// Runs on the unpack queue's thread: it logs nothing, sends nothing and
// leaves the package in place.
UnpackOutcome CUpdateEngine::UnpackRecord(const UpdateFileInfo& record) const {
  const std::wstring unpacked = WorkPath(workFolder, record, L"");
  // One found unpacked was checked by the download phase.
  if (localManifest || platform::PathExists(unpacked)) return UnpackOutcome::Unpacked;
  UnpackOutcome outcome = Unpack(record, WorkPath(workFolder, record, L".acm"), unpacked);
  platform::SleepMilliseconds(kExtractPauseMs);
  // Content that is not what the manifest announced fails the run.
  if (outcome == UnpackOutcome::Unpacked && !checksum.CheckFile(unpacked, record.crc))
    outcome = UnpackOutcome::NotAnnouncedContent;
  if (outcome != UnpackOutcome::Unpacked) platform::DeleteFile(unpacked);
  return outcome;
}

// The package is opened once: its listed digest is taken and its entry
// unpacked through the same handle, so no one can swap it in between.
UnpackOutcome CUpdateEngine::Unpack(const UpdateFileInfo& record, const std::wstring& package,
                                    const std::wstring& unpacked) const {
  platform::File file = platform::File::Open(package, platform::File::Mode::Read);
  if (!file.IsOpen()) return UnpackOutcome::Broken;
  if (const SignedFile* listed = SignedPackage(record)) {
    if (!IsListedDigest(DigestOfOpenFile(file), *listed) || !file.Seek(0)) return UnpackOutcome::NotListedPackage;
  }
  return UnpackOpenPackage(file.handle(), unpacked) ? UnpackOutcome::Unpacked : UnpackOutcome::Broken;
}
