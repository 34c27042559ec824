// Carrying out the update list: download, unpack and check, install, run, register.
#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "archive/cnk_zip.h"
#include "engine/package_check.h"
#include "engine/update_engine.h"
#include "log/log.h"
#include "net/download_batch.h"
#include "net/url_parts.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/path_parts.h"
#include "platform/program_start.h"
#include "platform/temporary_path.h"
#include "platform/text_convert.h"
#include "platform/thread.h"
#include "release/file_digest.h"

using platform::FolderOf;
using platform::NameOf;

namespace {

constexpr wchar_t kEndMarker[] = L"lmUpdateEnd.txt";
constexpr std::size_t kCopyPiece = 65536;
// Pause after every extraction.
constexpr unsigned kExtractPauseMs = 10;

// A record's file in the working folder: the package (".acm"), its download
// target (".acm.tmp") or the unpacked file ("").
std::wstring WorkPath(const std::wstring& workFolder, const UpdateFileInfo& record, const wchar_t* suffix) {
  return workFolder + L"/" + record.subFolder + record.fileName + suffix;
}

// The package gets its name only once its whole body has arrived and is on
// the disk: after a power cut a rerun trusts whatever carries that name.
bool KeepPackage(const std::wstring& workFolder, const UpdateFileInfo& record) {
  const std::wstring package = WorkPath(workFolder, record, L".acm");
  if (!platform::SyncFile(package + L".tmp")) return false;
  platform::RenameFile(package + L".tmp", package);
  return true;
}

std::wstring InstalledPath(const UpdateFileInfo& record) {
  return record.inSystemFolder ? platform::SystemFolder() + L"/" + record.fileName : record.localPath;
}

}  // namespace

UpdateStatus CUpdateEngine::RunTasks(MessageTarget* window, bool withWindow) {
  if (!manifestReady) {
    LMU_LOG(L"do not find the ini file");
    return UPDATE_ERR_MANIFEST;
  }
  SendUpdateMessage(window, WM_UPDATE_DOWNLOADING);
  if (!DownloadPackages(window)) return UPDATE_ERR_DOWNLOAD;
  SendUpdateMessage(window, WM_UPDATE_UNPACKING);
  if (!UnpackPackages(window)) return UPDATE_ERR_UNPACK;
  SendUpdateMessage(window, WM_UPDATE_COPYING);

  const std::wstring endMarker = workFolder + L"/" + kEndMarker;
  platform::File::Open(endMarker, platform::File::Mode::CreateTruncate);
  // In windowed mode the user has already let the client be closed.
  if (!withWindow && clientRunningCheck && clientRunningCheck()) return UPDATE_ERR_MANIFEST;
  if (!CopyFiles(window)) return UPDATE_ERR_COPY;
  platform::DeleteFile(endMarker);
  platform::DeleteFile(manifestPath);

  RunFiles();
  SendUpdateMessage(window, WM_UPDATE_REGISTERING);
  RegisterFiles();
  // Only a whole run makes this release the oldest one accepted from now on.
  if (signedRelease && acceptedSerialStore && !acceptedSerialStore(signedRelease->serial))
    LMU_LOG(L"the release serial could not be stored");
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
  for (const UpdateFileInfo* r = updateList.head; r; r = r->next) {
    const SignedFile* expected = nullptr;
    if (signedRelease && !localManifest) {
      expected = signedRelease->Find(platform::WideToUtf8(r->fileName + L".acm"));
      if (!expected) {
        LMU_LOG(L"file(%s) is not in the signed release list", r->fileName.c_str());
        return false;
      }
    }
    DownloadJob job;
    if (PackageJob(*r, expected, job)) {
      checkOfJob.push_back(expected ? &checks.emplace_back(*expected, job.targetPath) : nullptr);
      job.observer = checkOfJob.back();
      jobs.push_back(std::move(job));
      recordOfJob.push_back(records.size());
    }
    records.push_back(r);
  }
  // A package whose bytes are not the listed ones is refused by its check,
  // which stops the batch as a failed transfer does, and removed.
  auto remove = [&](std::size_t j) {
    platform::DeleteFile(jobs[j].targetPath);
    platform::DeleteFile(jobs[j].resumePath);
  };

  // Transfers end in any order; the log and the window hear of them in list order.
  std::size_t next = 0;
  auto passUpTo = [&](std::size_t end) {
    for (; next < end; ++next) {
      LMU_LOG(L"begin to download file(%s)", records[next]->fileName.c_str());
      SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
      LMU_LOG(L"file(%s) download success!", records[next]->fileName.c_str());
    }
  };
  bool ok = true;
  CDownloadBatch batch(downloadOptions);
  std::vector<DownloadResult> results =
      batch.Run(jobs, [&](std::size_t j, DownloadResult result) {
        passUpTo(recordOfJob[j]);
        const UpdateFileInfo& record = *records[next];
        std::wstring cause = batch.FailureCause(j);
        if (result == DOWNLOAD_OK) {
          if (KeepPackage(workFolder, record)) {
            passUpTo(next + 1);
            return true;
          }
          result = DOWNLOAD_FILE_ERROR;  // not on the disk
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
      if (results[j] == DOWNLOAD_OK) KeepPackage(workFolder, *records[recordOfJob[j]]);
      if (results[j] == DOWNLOAD_REFUSED) remove(j);
    }
    return false;
  }
  passUpTo(records.size());
  return true;
}

bool CUpdateEngine::PackageJob(const UpdateFileInfo& record, const SignedFile* expected, DownloadJob& job) const {
  if (!record.subFolder.empty()) platform::CreateFolderChain(workFolder + L"/" + record.subFolder);
  const std::wstring package = WorkPath(workFolder, record, L".acm");
  const std::wstring unpacked = WorkPath(workFolder, record, L"");
  if (expected) {
    // A package an earlier run left must be this release's; a file it
    // unpacked cannot be checked, so it is fetched again.
    std::optional<FileDigest> kept = platform::PathExists(package) ? DigestOfFile(package) : std::nullopt;
    if (kept && (kept->size != expected->size || kept->sha256 != expected->sha256)) platform::DeleteFile(package);
    platform::DeleteFile(unpacked);
  }
  // A file an earlier run unpacked is used only when it is the announced one
  // (not one of an older release, nor a torn one); otherwise it is made anew.
  if (platform::PathExists(unpacked)) {
    if (checksum.CheckFile(unpacked, record.crc)) return false;
    LMU_LOG(L"file(%s) found unpacked with another checksum", record.fileName.c_str());
    platform::DeleteFile(unpacked);
  }
  // Fetched by an earlier run; nothing to fetch in the local form.
  if (platform::PathExists(package) || localManifest) return false;
  job.url = downloadRoot + L"/" + record.fileName + L".acm";
  job.targetPath = package + L".tmp";
  job.resumePath = package + L".tag";
  return true;
}

bool CUpdateEngine::UnpackPackages(MessageTarget* window) {
  std::unique_ptr<CCNKZip, void (*)(CCNKZip*)> zip(CreateZipObject(), ReleaseZipObject);
  for (UpdateFileInfo* r = updateList.head; r; r = r->next) {
    LMU_LOG(L"begin to uncompress the file(%s)", r->fileName.c_str());
    const std::wstring unpacked = WorkPath(workFolder, *r, L"");
    const std::wstring package = WorkPath(workFolder, *r, L".acm");
    bool ok = zip != nullptr;
    if (ok && platform::PathExists(unpacked)) {
      // Checked by the download phase; a package beside it is spare.
      platform::DeleteFile(package);
    } else if (ok && !localManifest) {
      ok = zip->Extract(package.c_str(), unpacked.c_str()) != 0;
      platform::SleepMilliseconds(kExtractPauseMs);
      // Content that is not what the manifest announced is not installed, and
      // a package that cannot be unpacked is fetched anew by the next run.
      if (!ok || !CRC_Ex().CheckFile(unpacked, r->crc)) platform::DeleteFile(unpacked);
      platform::DeleteFile(package);
    }
    if (!ok) {
      LMU_LOG(L"file(%s) uncompress failed!", r->fileName.c_str());
      return false;
    }
    SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
    LMU_LOG(L"file(%s) uncompress success", r->fileName.c_str());
  }
  return true;
}

bool CUpdateEngine::CopyFiles(MessageTarget* window) {
  platform::CreateFolderChain(installFolder);
  std::set<std::wstring> folders;  // that received a file by a rename
  bool copied = true;
  for (UpdateFileInfo* r = updateList.head; r; r = r->next) {
    const std::wstring unpacked = WorkPath(workFolder, *r, L"");
    if (platform::PathExists(unpacked)) {
      const std::wstring destination = InstalledPath(*r);
      if (!r->inSystemFolder) {
        const std::wstring installedFolder = installFolder + L"/" + r->subFolder;
        platform::CreateFolderChain(installedFolder);
        LMU_LOG(L"begin to copy the file(%s)\uFF0Cdest_dir = \"%s\"", r->fileName.c_str(),
                installedFolder.c_str());
      }
      // The destination is replaced in one step, never deleted first.
      copied = MoveByCopy(unpacked, destination);
      if (!copied) {
        LMU_LOG(L"file(%s) copy failed!", r->fileName.c_str());
        LMU_LOG(L"cause: %s", failureCause.c_str());
        break;
      }
      folders.insert(FolderOf(destination));
      LMU_LOG(L"file(%s) copy success", r->fileName.c_str());
    }
    SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
  }
  // The renames reach the disk before the run reports its end and the end
  // marker goes; files put in place before a failure stay put too.
  for (const std::wstring& folder : folders) platform::SyncFolder(folder);
  return copied;
}

// The new content goes to a temporary file beside the destination, reaches
// the disk, and replaces the destination by a rename: a crash at any moment
// leaves the installed file either as it was or as the update made it.
bool CUpdateEngine::MoveByCopy(const std::wstring& source, const std::wstring& destination) {
  failureCause.clear();
  platform::File in = platform::File::Open(source, platform::File::Mode::Read);
  if (!in.IsOpen()) {
    failureCause = platform::LastErrorText();
    return false;
  }
  const std::wstring temporary = platform::TemporaryPathFor(destination);
  platform::DeleteFile(temporary);  // left by an interrupted run
  platform::File out = platform::File::Open(temporary, platform::File::Mode::CreateNew, 0600);
  if (!out.IsOpen()) {
    failureCause = platform::LastErrorText();
    return false;
  }
  bool ok = true;
  std::int64_t left = in.Size();
  auto buffer = std::make_unique<char[]>(kCopyPiece);
  while (ok && left > 0) {
    long long got = in.Read(buffer.get(), static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyPiece)));
    ok = got > 0 && out.Write(buffer.get(), static_cast<std::size_t>(got)) == static_cast<std::size_t>(got);
    // The end of the source before its size sets no error number.
    if (!ok) failureCause = got == 0 ? L"the source ended early" : platform::LastErrorText();
    left -= got;
  }
  if (ok && !(out.Sync() && out.SetPermissions(in.Permissions()) && out.Close() &&
              platform::RenameFile(temporary, destination))) {
    ok = false;
    failureCause = platform::LastErrorText();
  }
  if (!ok) {
    out.Close();
    platform::DeleteFile(temporary);
    return false;
  }
  in.Close();
  platform::DeleteFile(source);
  return true;
}

bool CUpdateEngine::RunFiles() {
  for (UpdateFileInfo* r = updateList.head; r; r = r->next) {
    if (!r->isRun) continue;
    LMU_LOG(L"begin to run the file(%s)", r->fileName.c_str());
    RunFile(installFolder, r->localPath, r->command);
  }
  return true;
}

bool CUpdateEngine::RunFile(const std::wstring& folder, const std::wstring& file,
                            std::wstring& parameters) {
  if (file.empty()) return false;
  std::wstring name = NameOf(file);
  std::size_t dot = name.rfind(L'.');
  std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
  stringOps.ToUpper(extension);
  platform::StartRequest request;
  request.verb = platform::ChooseVerb(platform::GetOsVersion(), extension == L".EXE");
  // The window markers: " true" shows, " false" hides.
  if (parameters.find(L" true") != std::wstring::npos) {
    stringOps.ReplaceAll(parameters, L" true", L"");
  } else if (parameters.find(L" false") != std::wstring::npos) {
    stringOps.ReplaceAll(parameters, L" false", L"");
    request.hidden = true;
  }
  if (parameters.find(L"IP") != std::wstring::npos) {
    // A root without a host leaves the text as it is.
    std::wstring server = ServerOf(downloadRoot);
    if (!server.empty()) stringOps.ReplaceAll(parameters, L"IP", server);
  }
  request.file = file;
  request.parameters = parameters;
  request.directory = folder;
  request.wait = true;
  if (!platform::StartProgram(request)) {
    LMU_LOG(L"file(%s) run failed!", file.c_str());
    return false;
  }
  return true;
}

bool CUpdateEngine::RegisterFiles() {
  const std::wstring verb = platform::ChooseVerb(platform::GetOsVersion(), true);
  for (UpdateFileInfo* r = updateList.head; r; r = r->next) {
    if (!r->isRegister) continue;
    LMU_LOG(L"begin to register the file(%s)", r->fileName.c_str());
    // Not waited for: registrations run alongside the rest of the run.
    const std::wstring regsvr32 = platform::RegistrationProgram();
    if (!regsvr32.empty()) platform::StartProgram({verb, regsvr32, r->command, L"", true});
  }
  return true;
}
