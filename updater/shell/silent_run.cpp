#include "shell/silent_run.h"

#include "shell/update_run.h"

int RunSilently(const std::wstring& source, const std::wstring& second, const std::wstring& baseFolder,
                const std::wstring& mode) {
  CUpdateRun run(source, second, baseFolder, mode);
  run.StartUpdate(nullptr);
  // Scripts know the codes 0 to 4; a run without an installation is one whose
  // update could not be had.
  if (mode == L"false")
    return run.finalStatus() == UPDATE_ERR_NO_SETUP_PATH ? UPDATE_ERR_MANIFEST : run.finalStatus();
  // The process ends at once, cutting the run off.
  if (run.WorkerStarted()) run.EndProcessNow(L"not waited for");
  return 0;
}
