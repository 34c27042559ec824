// Finishing an install journal: the pending actions of a set in place, the
// aside copies and what the run made, and at start-up a journal an earlier
// run left, forward or back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/install_journal.h"
#include "platform/program_start.h"

struct RecoveryHooks {
  // Keeps a release's serial and list digest, flushed; null: not kept.
  std::function<bool(const JournalRelease&)> storeRelease;
  // Starts an action (StartProgram in the product).
  std::function<bool(const platform::StartRequest&)> start;
};

// How an action of the journal starts: a run waits in the installation
// folder, a registration goes to the registration program and is not waited for.
platform::StartRequest ActionRequest(const JournalAction& action, const std::wstring& installFolder);

// Starts the actions of `kinds` not yet started, in order, each recorded
// as started (on the disk) just before it starts, so that none runs twice.
void StartPendingActions(InstallJournal& journal, InstallJournalFile& file, JournalAction::Kind kind,
                         const std::wstring& installFolder, const RecoveryHooks& hooks);

// Removes the aside copies of the set (when it is in place), the
// temporaries and empty folders the run made, then the journal; what cannot
// be removed yet (a file in use) stays recorded in a journal of its own, and
// is given back.
std::vector<std::wstring> CloseJournal(const InstallJournal& journal, InstallJournalFile& file, bool placed);

enum class Recovery { NoJournal, Completed, Undone, Cleaned, Damaged };

struct RecoveryResult {
  Recovery outcome = Recovery::NoJournal;
  std::vector<std::wstring> left;  // for the next journal to keep
};

// At start, before anything else: finds the journal in `workFolder` (one
// failed open when there is none) and finishes it.
RecoveryResult RecoverInstall(const std::wstring& workFolder, const std::wstring& installFolder,
                              const JournalRoots& roots, const RecoveryHooks& hooks);
