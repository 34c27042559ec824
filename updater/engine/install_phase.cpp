// The install phase: the journal, the files put in place all or nothing, the
// run and register actions, and the journal an earlier run left.
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/install_transaction.h"
#include "engine/installed_path.h"
#include "engine/journal_recovery.h"
#include "engine/update_engine.h"
#include "engine/work_path.h"
#include "log/log.h"
#include "net/url_parts.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/folders.h"
#include "platform/path_parts.h"
#include "platform/program_start.h"
#include "platform/sync_files.h"
#include "platform/temporary_path.h"
#include "platform/write_access.h"
#include "release/file_digest.h"

using platform::FolderOf;

namespace {

constexpr std::size_t kCopyPiece = 65536;

RecoveryHooks Hooks(bool (*store)(std::uint64_t, const crypto::Sha256Digest&)) {
  RecoveryHooks hooks;
  if (store) hooks.storeRelease = [store](const JournalRelease& release) { return store(release.serial, release.list); };
  hooks.start = [](const platform::StartRequest& request) { return platform::StartProgram(request).has_value(); };
  return hooks;
}

}  // namespace

std::wstring CUpdateEngine::DestinationOf(const UpdateFileInfo& record) const {
  return InstalledPath(record, platform::SystemFolder());
}

JournalRoots CUpdateEngine::JournalFolders() const { return JournalRoots{{installFolder, platform::SystemFolder()}}; }

void CUpdateEngine::FinishEarlierInstall() {
  leftByEarlierRuns = RecoverInstall(workFolder, installFolder, JournalFolders(), Hooks(acceptedReleaseStore)).left;
}

bool CUpdateEngine::BeginJournal() {
  journal = InstallJournal();
  journal.id = NewJournalId();
  journal.madeFiles = leftByEarlierRuns;
  std::set<std::wstring> folders, probed;
  const JournalRoots roots = JournalFolders();
  for (const UpdateFileInfo* r = updateList.head; r; r = r->next) {
    const std::wstring destination = DestinationOf(*r);
    journal.madeFiles.push_back(platform::TemporaryPathFor(destination));
    // Those of a folder not made yet lie above the installation: never recorded.
    for (const std::wstring& probe : platform::RightsProbeFiles(r->inSystemFolder ? platform::SystemFolder() : installFolder))
      if (roots.Holds(probe) && probed.insert(probe).second) journal.madeFiles.push_back(probe);
    for (std::wstring folder = FolderOf(destination); folder.size() > installFolder.size() && !platform::PathExists(folder);
         folder = FolderOf(folder))
      folders.insert(folder);
  }
  journal.madeFolders.assign(folders.begin(), folders.end());
  journalFile = std::make_unique<InstallJournalFile>(InstallJournalFile::PathIn(workFolder));
  if (journalFile->Create(JournalBeginText(journal))) return true;
  failureCause = platform::LastErrorText();
  journalFile.reset();
  return false;
}

void CUpdateEngine::CloseInstallJournal(bool placed) {
  if (!journalFile) return;
  leftByEarlierRuns = CloseJournal(journal, *journalFile, placed);
  journalFile.reset();
}

void CUpdateEngine::ClearWorkFolder() const {
  const std::optional<std::vector<platform::FolderEntry>> entries = platform::ListFolder(workFolder);
  if (!entries) return;
  const std::wstring keep = platform::NameOf(InstallJournalFile::PathIn(workFolder));
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.name == keep) continue;
    const std::wstring path = workFolder + L"/" + entry.name;
    if (entry.isDirectory)
      platform::RemoveFolderTree(path);
    else
      platform::DeleteFile(path);
  }
}

bool CUpdateEngine::CopyFiles(MessageTarget* window) {
  platform::CreateFolderChain(installFolder);
  // Every file is written beside its destination and checked before any of
  // them takes its name; the written files reach the disk together, then
  // the journal, then the renames in list order.
  struct Staged {
    const UpdateFileInfo* record;
    std::wstring source, temporary, destination;
    bool readOnly;
  };
  std::vector<Staged> staged;
  bool copied = true;
  for (UpdateFileInfo* r = updateList.head; r && copied; r = r->next) {
    const std::wstring unpacked = WorkPath(workFolder, *r, L"");
    if (!platform::PathExists(unpacked)) continue;
    const std::wstring destination = DestinationOf(*r);
    if (!r->inSystemFolder) {
      const std::wstring installedFolder = installFolder + L"/" + r->subFolder;
      platform::CreateFolderChain(installedFolder);
      LMU_LOG(L"begin to copy the file(%s)\uFF0Cdest_dir = \"%s\"", r->fileName.c_str(), installedFolder.c_str());
    }
    const bool readOnly = !(platform::File::Open(unpacked, platform::File::Mode::Read).Permissions() & 0200);
    staged.push_back({r, unpacked, platform::TemporaryPathFor(destination), destination, readOnly});
    const auto early = stagedEarly.find(r);
    const bool written = early != stagedEarly.end() && early->second == staged.back().temporary;
    copied = written || StageFile(r, unpacked, staged.back().temporary, failureCause);
  }
  if (copied) {
    std::vector<std::wstring> temporaries;
    for (const Staged& file : staged) temporaries.push_back(file.temporary);
    copied = platform::SyncFiles(temporaries);
    if (!copied) failureCause = L"the new files could not be flushed to the disk";
  }
  if (copied && !staged.empty()) {
    for (const Staged& file : staged)
      journal.files.push_back({file.destination, file.record->crc, platform::PathExists(file.destination), file.readOnly});
    for (const Staged& file : staged) {
      if (!file.record->isRun) continue;
      std::wstring parameters = file.record->command;
      journal.actions.push_back(RunAction(file.record->localPath, parameters));
    }
    for (const Staged& file : staged)
      if (file.record->isRegister)
        journal.actions.push_back({JournalAction::Kind::Register, file.destination, file.record->command, true});
    if (signedRelease) journal.release = JournalRelease{signedRelease->serial, signedRelease->digest};
    if (trust.lastSerial != 0 && trust.lastList) journal.previous = JournalRelease{trust.lastSerial, *trust.lastList};
    copied = journalFile && journalFile->Append(JournalCommitText(journal));
    if (copied) journal.started.assign(journal.actions.size(), false);
    if (!copied) failureCause = L"the install journal cannot be written: " + platform::LastErrorText();
  }
  // No cut may leave new files under an older accepted serial.
  if (copied && signedRelease && acceptedReleaseStore &&
      !acceptedReleaseStore(signedRelease->serial, signedRelease->digest)) {
    LMU_LOG(L"the release serial could not be stored");
    for (const Staged& file : staged) platform::DeleteFile(file.temporary);
    CloseInstallJournal(false);
    DropEarlyStaging();
    return false;
  }
  if (!copied) {
    LMU_LOG(L"file(%s) copy failed!", staged.back().record->fileName.c_str());
    LMU_LOG(L"cause: %s", failureCause.c_str());
    for (const Staged& file : staged) platform::DeleteFile(file.temporary);
    CloseInstallJournal(false);
    DropEarlyStaging();
    return false;
  }
  std::vector<InstallStep> steps;
  for (const Staged& file : staged)
    steps.push_back({file.temporary, file.destination, AsidePathFor(file.destination, journal.id), file.record->crc,
                     platform::PathExists(file.destination), file.readOnly});
  std::set<std::wstring> folders;  // that received a file by a rename
  const UpdateFileInfo* reported = updateList.head;
  auto reportUpTo = [&](const UpdateFileInfo* end) {
    for (; reported != end; reported = reported->next) SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
  };
  InstallTransaction transaction(std::move(steps));
  const bool placed = transaction.Apply([&](std::size_t i) {
    const Staged& file = staged[i];
    reportUpTo(file.record);
    platform::DeleteFile(file.source);
    folders.insert(FolderOf(file.destination));
    ++filesInstalled;
    LMU_LOG(L"file(%s) copy success", file.record->fileName.c_str());
    SendUpdateMessage(window, WM_UPDATE_FILE_DONE);
    reported = file.record->next;
  });
  if (!placed) {
    const Staged& file = staged[transaction.failed()];
    failureCause = transaction.cause();
    LMU_LOG(L"file(%s) copy failed!", file.record->fileName.c_str());
    LMU_LOG(L"cause: %s", failureCause.c_str());
    // Back to the old release, its serial too.
    filesInstalled = 0;
    if (journal.release && journal.previous && acceptedReleaseStore)
      acceptedReleaseStore(journal.previous->serial, journal.previous->list);
    CloseInstallJournal(false);
    DropEarlyStaging();
    return false;
  }
  reportUpTo(nullptr);
  // The renames reach the disk before the actions start and the end marker goes.
  platform::SyncFolders(std::vector<std::wstring>(folders.begin(), folders.end()));
  return true;
}

void CUpdateEngine::FinishInstall() {
  CloseInstallJournal(true);
  // What earlier runs left for files no longer listed has no use now.
  ClearWorkFolder();
}

void CUpdateEngine::StageEarly(const UpdateFileInfo& record) {
  const std::wstring unpacked = WorkPath(workFolder, record, L"");
  if (!platform::PathExists(unpacked)) return;
  const std::wstring destination = DestinationOf(record);
  // Each folder missing on the way is noted, deepest first, before it is made.
  for (std::wstring folder = FolderOf(destination); !folder.empty() && !platform::PathExists(folder);
       folder = FolderOf(folder))
    foldersMadeEarly.push_back(folder);
  platform::CreateFolderChain(FolderOf(destination));
  const std::wstring temporary = platform::TemporaryPathFor(destination);
  std::wstring cause;
  if (StageFile(&record, unpacked, temporary, cause)) stagedEarly.at(&record) = temporary;
}

void CUpdateEngine::DropEarlyStaging() {
  for (const auto& [record, temporary] : stagedEarly)
    if (!temporary.empty()) platform::DeleteFile(temporary);
  stagedEarly.clear();
  // Longest first, so that a folder goes after those inside it.
  std::sort(foldersMadeEarly.begin(), foldersMadeEarly.end(),
            [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : foldersMadeEarly) platform::RemoveFolder(folder);
  foldersMadeEarly.clear();
}

// The new content goes to a temporary file beside the destination, reaches
// the disk, and replaces the destination by a rename: a crash at any moment
// leaves the installed file either as it was or as the update made it.
bool CUpdateEngine::MoveByCopy(const std::wstring& source, const std::wstring& destination) {
  const std::wstring temporary = platform::TemporaryPathFor(destination);
  if (!StageFile(nullptr, source, temporary, failureCause)) return false;
  if (!platform::SyncFile(temporary) || !platform::RenameFile(temporary, destination)) {
    failureCause = platform::LastErrorText();
    platform::DeleteFile(temporary);
    return false;
  }
  platform::DeleteFile(source);
  return true;
}

bool CUpdateEngine::StageFile(const UpdateFileInfo* record, const std::wstring& source, const std::wstring& temporary,
                              std::wstring& cause) const {
  cause.clear();
  platform::File in = platform::File::Open(source, platform::File::Mode::Read);
  if (!in.IsOpen()) {
    cause = platform::LastErrorText();
    return false;
  }
  platform::DeleteFile(temporary);  // left by an interrupted run
  platform::File out = platform::File::Open(temporary, platform::File::Mode::CreateNew, 0600);
  if (!out.IsOpen()) {
    cause = platform::LastErrorText();
    return false;
  }
  // The bytes written are the ones checked: nothing reads the source a second time.
  const SignedFile* content = record ? SignedContent(*record) : nullptr;
  crypto::Sha256 hash;
  std::uint32_t crc = 0;
  std::uint64_t written = 0;
  bool ok = true;
  auto buffer = std::make_unique<char[]>(kCopyPiece);
  while (ok) {
    const long long got = in.Read(buffer.get(), kCopyPiece);
    if (got == 0) break;
    ok = got > 0 && out.Write(buffer.get(), static_cast<std::size_t>(got)) == static_cast<std::size_t>(got);
    if (!ok) {
      cause = platform::LastErrorText();
      break;
    }
    if (record) crc = CRC_Ex::Update(crc, buffer.get(), static_cast<std::size_t>(got));
    if (content) hash.Update(buffer.get(), static_cast<std::size_t>(got));
    written += static_cast<std::uint64_t>(got);
  }
  if (ok && record &&
      (crc != record->crc || (content && (written != content->size || hash.Finish() != content->sha256)))) {
    ok = false;
    cause = content ? L"the file is not the content the signed release lists"
                           : L"the file is not the content the manifest announces";
  }
  if (ok) out.StartWriteBack();
  // Writable until it is in place, whatever the package says: the flush and
  // the rename need it so.
  if (ok && !(out.SetPermissions(in.Permissions() | 0200) && out.Close())) {
    ok = false;
    cause = platform::LastErrorText();
  }
  if (!ok) {
    out.Close();
    platform::DeleteFile(temporary);
  }
  return ok;
}

JournalAction CUpdateEngine::RunAction(const std::wstring& file, std::wstring& parameters) {
  JournalAction action;
  // The window markers: " true" shows, " false" hides.
  if (parameters.find(L" true") != std::wstring::npos) {
    stringOps.ReplaceAll(parameters, L" true", L"");
  } else if (parameters.find(L" false") != std::wstring::npos) {
    stringOps.ReplaceAll(parameters, L" false", L"");
    action.hidden = true;
  }
  if (parameters.find(L"IP") != std::wstring::npos) {
    // A root without a host leaves the text as it is.
    std::wstring server = ServerOf(downloadRoot);
    if (!server.empty()) stringOps.ReplaceAll(parameters, L"IP", server);
  }
  action.file = file;
  action.parameters = parameters;
  return action;
}

bool CUpdateEngine::RunFiles() {
  if (journalFile)
    StartPendingActions(journal, *journalFile, JournalAction::Kind::Run, installFolder, Hooks(nullptr));
  return true;
}

bool CUpdateEngine::RunFile(const std::wstring& folder, const std::wstring& file, std::wstring& parameters) {
  if (file.empty()) return false;
  if (!platform::StartProgram(ActionRequest(RunAction(file, parameters), folder))) {
    LMU_LOG(L"file(%s) run failed!", file.c_str());
    return false;
  }
  return true;
}

bool CUpdateEngine::RegisterFiles() {
  // Not waited for: registrations run alongside the rest of the run.
  if (journalFile)
    StartPendingActions(journal, *journalFile, JournalAction::Kind::Register, installFolder, Hooks(nullptr));
  return true;
}
