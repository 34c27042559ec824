// The object of one update run: its folders and addresses, the manifest and
// the list of files to update.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "delta/delta_list.h"
#include "engine/crc_ex.h"
#include "engine/install_journal.h"
#include "engine/message_target.h"
#include "engine/my_string.h"
#include "engine/run_phase.h"
#include "engine/unpack_queue.h"
#include "engine/update_file_info_link.h"
#include "engine/update_messages.h"
#include "net/download_batch.h"
#include "release/key_chain.h"
#include "release/release_signature.h"
#include "release/release_trust.h"

// Far above the manifest of any real release; it is read whole.
inline constexpr std::uint64_t kMaxManifestSize = 64ull << 20;

class CUpdateEngine {
 public:
  CUpdateEngine() = default;
  // Removes the working folder when the run left no data in it.
  virtual ~CUpdateEngine();
  CUpdateEngine(const CUpdateEngine&) = delete;
  CUpdateEngine& operator=(const CUpdateEngine&) = delete;

  // `source` is the server's base address, or "&&" and a local manifest path.
  void Init(const std::wstring& source, const std::wstring& installFolder,
            const std::wstring& baseFolder);
  // 1 when the manifest is in place at `manifestPath` (and, with a release
  // key configured, its signed release list checks out), 0 when not. Its
  // bytes are read once, into `manifestBytes`, and checked there.
  std::int32_t DownloadManifest();
  // With a release key or root: fetches (or finds beside a local manifest)
  // Update.sig, and Update.keys when it names one, and checks the signature,
  // the key statement, the expiry and the serial. On success `signedRelease`
  // holds the list, and `acceptedKeys` the statement's root and version when
  // there is one. Without a key or root: true.
  bool ReadReleaseList();
  // The release's index file `name` (Update.sig, Update.keys) beside a local
  // manifest, or fetched on the run's connections; at most `limit` bytes.
  std::optional<std::string> ReadIndexFile(const std::string& name, std::uint64_t limit);
  // Reads the manifest's bytes, checked against the signed list when there
  // is one; false when a signed release's manifest is not the listed one.
  bool LoadManifest();
  // Logs why the release is refused and refuses every later attempt of this run.
  bool RefuseRelease(const std::wstring& why);
  // Whether the signed release's rollout leaves this installation out, by
  // its bucket (release/rollout_share.h); logs the bucket and the share.
  bool HeldBackByRollout() const;
  // The manifest of a run the rollout holds back: empty, so that it ends up
  // to date without fetching it. 1, as DownloadManifest.
  std::int32_t HoldBack();
  // Appends the tasks whose installed file differs to `updateList`, adding one
  // to `changedCount` for each. False when the manifest cannot be had or
  // opened, or when a task names a path that some client cannot hold
  // (`taskRefusal`; the list then stays empty).
  bool ParseManifest(int& changedCount);
  // ReadManifestKeyValue (engine/manifest_key_line.h).
  bool ReadKeyValue(const std::wstring& line, const wchar_t* key, std::wstring& value,
                    bool trimValue) const;
  // True when the installed file is missing or its CRC-32, written in
  // lower-case hexadecimal, is not `crcText`.
  bool NeedsUpdate(const std::wstring& subFolder, const std::wstring& fileName,
                   const std::wstring& crcText, bool inSystemFolder) const;
  bool FileExists(const std::wstring& path) const;
  std::int32_t CreateWorkFolder(const std::wstring& baseFolder);

  // Carries out the update list phase by phase, reporting to `window` (null in
  // the silent modes). `withWindow`: the user has let the client be closed.
  UpdateStatus RunTasks(MessageTarget* window, bool withWindow);
  // Whether this process may make, rename and delete files in the folders the
  // list installs into (the installation folder, the system folder); false,
  // logging the cause, when it may not.
  bool CheckInstallRights();
  // Fetches the packages several at once (downloadOptions); reports them in list order.
  bool DownloadPackages(MessageTarget* window);
  enum class Leftover { Ready, Fetch, Failed };
  // What an earlier run left for the record: an unpacked file or a package
  // that passes its checks is Ready; what does not is removed (Failed when it
  // cannot be) and the package is to be fetched into `job`.
  Leftover PackageJob(const UpdateFileInfo& record, DownloadJob& job);
  // The signed list's entries of a record's package and content; null
  // without a signed release.
  const SignedFile* SignedPackage(const UpdateFileInfo& record) const;
  const SignedFile* SignedContent(const UpdateFileInfo& record) const;
  // Of the records whose package is to be fetched, those whose installed file
  // is a delta's source are made in the working folder from that delta, as
  // if unpacked; the result is the set so made. Any failure leaves a record
  // to its package.
  std::set<const UpdateFileInfo*> UpdateThroughDeltas(const std::vector<const UpdateFileInfo*>& pending);
  // Fetches Update.delta (checked against the signed release list when
  // there is one; a signed release that lists none has none) into
  // `deltaList`; nothing there when it cannot be had.
  void FetchDeltaList();
  // The batch every transfer of the run goes through, so that each request
  // after the first finds a connection open; made with `downloadOptions`.
  CDownloadBatch& Downloads();
  // The CRC-32 of an installed file, read once per run.
  std::uint32_t InstalledCrc(const std::wstring& path) const;
  bool UnpackPackages(MessageTarget* window);
  // The unpack phase's work on one record, without its log and messages:
  // RunTasks has it done by `unpackQueue` as each package arrives.
  UnpackOutcome UnpackRecord(const UpdateFileInfo& record) const;
  // Unpacks the record's package, checking it first against the signed list.
  UnpackOutcome Unpack(const UpdateFileInfo& record, const std::wstring& package,
                       const std::wstring& unpacked) const;
  // Puts the unpacked files in place all or nothing (install_phase.cpp):
  // written beside their destinations and flushed, the journal committed and
  // the release's serial stored, then the renames; on a failure the old
  // release is put back and `failureCause` names the file.
  bool CopyFiles(MessageTarget* window);
  // Where a record's file is installed.
  std::wstring DestinationOf(const UpdateFileInfo& record) const;
  // At start, before the manifest: finishes or undoes an install an earlier
  // run left in its journal, and keeps what it could not remove yet.
  void FinishEarlierInstall();
  // The folders a journal may name: the installation's and the system folder.
  JournalRoots JournalFolders() const;
  // Records what the run may make outside the working folder before it
  // makes any of it; false (`failureCause` set) when the journal cannot be written.
  bool BeginJournal();
  // Removes what the journal recorded and the journal; `placed`: the set is
  // in place, its aside copies go too.
  void CloseInstallJournal(bool placed);
  // After a whole run: the journal closed and the working folder emptied.
  void FinishInstall();
  // Removes everything in the working folder but the journal.
  void ClearWorkFolder() const;
  // A run action of `file`: `parameters` lose their window marker and have
  // "IP" replaced by the server of the download root.
  JournalAction RunAction(const std::wstring& file, std::wstring& parameters);
  // On the unpack queue's worker, once `record` is unpacked and checked:
  // writes its install temporary beside the destination (making the folders
  // it needs), so that the copy phase finds it written; that phase writes it
  // itself when this could not.
  void StageEarly(const UpdateFileInfo& record);
  // Removes every temporary StageEarly wrote and every folder it made that
  // is still empty: a run that does not install leaves nothing beside the
  // installed files.
  void DropEarlyStaging();
  // Replaces `destination` with the content of `source` in one step, then
  // deletes `source`; false, keeping `source`, when the copy is not complete.
  bool MoveByCopy(const std::wstring& source, const std::wstring& destination);
  // Writes `source` into `temporary` beside its destination, its write-back
  // begun but not waited for; false when it cannot, or when the bytes written
  // are not `record`'s (its CRC-32 and, in a signed release, its listed size
  // and SHA-256), `cause` saying why.
  bool StageFile(const UpdateFileInfo* record, const std::wstring& source, const std::wstring& temporary,
                 std::wstring& cause) const;
  bool RunFiles();
  // Starts `file` and waits for it; `parameters` loses its window marker and
  // has "IP" replaced by the server of the download root.
  bool RunFile(const std::wstring& folder, const std::wstring& file, std::wstring& parameters);
  bool RegisterFiles();
  // Bytes of all files below `folder` (1 when it cannot be listed).
  std::uint64_t FolderDataSize(const std::wstring& folder) const;

  std::int32_t manifestReady = 0;
  std::wstring downloadRoot;  // no trailing slash; the manifest path in the local form
  std::wstring workFolder;
  std::wstring installFolder;
  std::wstring manifestPath;
  CUpdateFileInfoLink updateList;
  CRC_Ex checksum;
  CMyString stringOps;
  std::int32_t localManifest = 0;
  // Whether the client runs, asked before the copy phase of the silent modes;
  // null: nothing is asked.
  bool (*clientRunningCheck)() = nullptr;
  // Why the last failed move failed, for the log.
  std::wstring failureCause;
  DownloadOptions downloadOptions;
  // Unpacks the packages of RunTasks while later ones download; null outside it.
  std::unique_ptr<UnpackQueue> unpackQueue;
  // The temporaries StageEarly wrote, by record: made for every record before
  // the queue starts, so that its worker only fills in its own record's; and
  // the folders it made. Read by the run only once the queue is gone.
  std::map<const UpdateFileInfo*, std::wstring> stagedEarly;
  std::vector<std::wstring> foldersMadeEarly;
  // The journal of this run's install, open from BeginJournal until it is closed.
  InstallJournal journal;
  std::unique_ptr<InstallJournalFile> journalFile;
  // Aside copies and temporaries earlier runs could not remove yet (in use).
  std::vector<std::wstring> leftByEarlierRuns;
  // Given by the run's driver; without a key the release is not verified.
  ReleaseTrust trust;
  // Keeps the serial and list digest of a release that was installed whole;
  // null: not kept.
  bool (*acceptedReleaseStore)(std::uint64_t serial, const crypto::Sha256Digest& list) = nullptr;
  // Keeps the root and version of that release's key statement, after its serial; null: not kept.
  bool (*acceptedKeysStore)(const KeysTrust& keys) = nullptr;
  std::optional<ReleaseList> signedRelease;
  std::optional<KeysTrust> acceptedKeys;
  // Gives the installation's identifier once a signed release checks out;
  // null or nothing: it has none, and takes no staged release.
  std::optional<std::string> (*installIdSource)() = nullptr;
  // The release's rollout leaves this installation out: nothing to do.
  bool heldBack = false;
  // The release's deltas; nothing when it has none or none was asked for.
  std::optional<std::vector<delta::DeltaEntry>> deltaList;
  std::unique_ptr<CDownloadBatch> downloads;
  mutable std::map<std::wstring, std::uint32_t> installedCrcs;
  bool releaseRefused = false;  // the signature check failed: no retry
  // The manifest as it was read and checked; nothing when it could not be
  // read (`manifestCause` says why).
  std::optional<std::string> manifestBytes;
  std::wstring manifestCause;
  // Why a task of the manifest cannot be installed; empty when all can.
  std::wstring taskRefusal;

  // For the run's summary, read by the driver while the worker may still run:
  // the phase RunTasks is in, the body bytes of every transfer, and the files
  // put into place.
  std::atomic<RunPhase> phase{RunPhase::Manifest};
  std::atomic<std::uint64_t> bytesDownloaded{0};
  std::atomic<std::uint64_t> filesInstalled{0};
};
