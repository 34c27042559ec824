#include "engine/journal_recovery.h"

#include <algorithm>

#include "engine/install_transaction.h"
#include "log/log.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/text_convert.h"

platform::StartRequest ActionRequest(const JournalAction& action, const std::wstring& installFolder) {
  platform::StartRequest request;
  if (action.kind == JournalAction::Kind::Register) {
    request.verb = platform::ChooseVerb(platform::GetOsVersion(), true);
    request.file = platform::RegistrationProgram();
    request.parameters = action.parameters;
    request.hidden = true;
    return request;
  }
  const std::wstring name = platform::NameOf(action.file);
  const std::size_t dot = name.rfind(L'.');
  const bool program = dot != std::wstring::npos && platform::EqualIgnoringAsciiCase(name.substr(dot), L".EXE");
  request.verb = platform::ChooseVerb(platform::GetOsVersion(), program);
  request.file = action.file;
  request.parameters = action.parameters;
  request.directory = installFolder;
  request.hidden = action.hidden;
  request.wait = true;
  return request;
}

void StartPendingActions(InstallJournal& journal, InstallJournalFile& file, JournalAction::Kind kind,
                         const std::wstring& installFolder, const RecoveryHooks& hooks) {
  for (std::size_t k = 0; k < journal.actions.size(); ++k) {
    const JournalAction& action = journal.actions[k];
    if (action.kind != kind || journal.started[k]) continue;
    const std::wstring name = platform::NameOf(action.file);
    LMU_LOG(kind == JournalAction::Kind::Run ? L"begin to run the file(%s)" : L"begin to register the file(%s)",
            name.c_str());
    // Recorded first: a kill between the record and the start loses the
    // action rather than running it twice.
    if (!file.Append(JournalStartedText(k))) {
      LMU_LOG(L"cause: the install journal cannot be written; file(%s) is not started", name.c_str());
      continue;
    }
    journal.started[k] = true;
    const platform::StartRequest request = ActionRequest(action, installFolder);
    if (request.file.empty()) continue;
    if (!hooks.start(request) && kind == JournalAction::Kind::Run) LMU_LOG(L"file(%s) run failed!", action.file.c_str());
  }
}

std::vector<std::wstring> CloseJournal(const InstallJournal& journal, InstallJournalFile& file, bool placed) {
  std::vector<std::wstring> left;
  if (placed) left = InstallTransaction(StepsOf(journal)).RemoveAsides();
  for (const std::wstring& made : journal.madeFiles) {
    if (platform::DeleteFile(made) || !platform::PathExists(made)) continue;
    platform::DeleteAtRestart(made);
    left.push_back(made);
  }
  // Deepest first; a folder that received files stays.
  std::vector<std::wstring> folders = journal.madeFolders;
  std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : folders) platform::RemoveFolder(folder);
  if (left.empty()) {
    file.Remove();
    return left;
  }
  InstallJournal rest;
  rest.id = journal.id;
  rest.madeFiles = left;
  if (!file.Create(JournalBeginText(rest))) LMU_LOG(L"cause: the install journal cannot be written");
  return left;
}

RecoveryResult RecoverInstall(const std::wstring& workFolder, const std::wstring& installFolder,
                              const JournalRoots& roots, const RecoveryHooks& hooks) {
  RecoveryResult result;
  InstallJournalFile file(InstallJournalFile::PathIn(workFolder));
  const std::optional<std::string> bytes = platform::ReadSmallFile(file.path(), kMaxJournalSize);
  if (!bytes) return result;
  std::string problem;
  std::optional<InstallJournal> journal = ParseInstallJournal(*bytes, roots, &problem);
  if (!journal) {
    // Nothing it names can be trusted: it is set aside untouched, not acted on.
    LMU_LOG(L"the install journal is damaged and is not used: %s", platform::Utf8ToWide(problem).c_str());
    file.Remove();
    result.outcome = Recovery::Damaged;
    return result;
  }
  result.outcome = Recovery::Cleaned;
  bool placed = false;
  if (journal->committed) {
    InstallTransaction transaction(StepsOf(*journal));
    if (transaction.CanComplete() && transaction.Apply()) {
      LMU_LOG(L"an interrupted install was completed");
      if (journal->release && hooks.storeRelease && !hooks.storeRelease(*journal->release))
        LMU_LOG(L"the release serial could not be stored");
      placed = true;
      result.outcome = Recovery::Completed;
      StartPendingActions(*journal, file, JournalAction::Kind::Run, installFolder, hooks);
      StartPendingActions(*journal, file, JournalAction::Kind::Register, installFolder, hooks);
    } else {
      transaction.RollBack();
      LMU_LOG(L"an interrupted install was undone");
      if (journal->release && journal->previous && hooks.storeRelease) hooks.storeRelease(*journal->previous);
      result.outcome = Recovery::Undone;
    }
  }
  result.left = CloseJournal(*journal, file, placed);
  return result;
}
