// Whether the run may install at all, asked before anything is fetched.
#include "engine/update_engine.h"
#include "log/log.h"
#include "platform/folders.h"
#include "platform/write_access.h"

// Folds the records into two flags, so each target folder is probed at most once however many
// files go there. An empty list needs neither folder and gives true.
bool CUpdateEngine::CheckInstallRights() {
  bool intoInstallation = false, intoSystemFolder = false;
  for (const UpdateFileInfo* r = updateList.head; r; r = r->next)
    (r->inSystemFolder ? intoSystemFolder : intoInstallation) = true;
  // The installation folder comes first; when both refuse, only its cause reaches failureCause.
  for (const auto& [needed, folder] :
       {std::pair{intoInstallation, installFolder}, std::pair{intoSystemFolder, platform::SystemFolder()}}) {
    std::wstring cause;
    if (!needed || platform::CanChangeFilesIn(folder, cause)) continue;
    failureCause = L"the installation needs administrative rights: " + cause;
    LMU_LOG(L"the files cannot be installed in %s", folder.c_str());
    LMU_LOG(L"cause: %s", failureCause.c_str());
    return false;
  }
  return true;
}
