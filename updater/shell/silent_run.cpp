#include "shell/silent_run.h"

#include "shell/update_run.h"

int RunSilently(const std::wstring& source, const std::wstring& second, const std::wstring& baseFolder,
                const std::wstring& mode) {
  CUpdateRun run(source, second, baseFolder, mode);
  run.StartUpdate(nullptr);
  if (mode == L"false") return run.finalStatus();
  // The process ends at once, cutting the run off.
  if (run.WorkerStarted()) run.EndProcessNow(L"not waited for");
  return 0;
}
