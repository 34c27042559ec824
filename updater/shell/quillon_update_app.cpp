#include "shell/quillon_update_app.h"

#include "log/log_environment.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "shell/silent_run.h"
#include "shell/windowed_run.h"

int CQuillonUpdateApp::InitInstance(int argc, char** argv, const std::vector<std::wstring>& args) {
  const platform::InstanceLock lock = platform::AcquireSingleInstance(kInstanceMutexName);
  if (lock == platform::InstanceLock::AlreadyExists) return 0;

  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::wstring(); };
  const std::wstring source = arg(0), second = arg(1), mode = arg(2);

  const std::wstring baseFolder = platform::DocumentsFolder() + L"/quillon directory";
  // Only the copy that holds the lock may move the log files of earlier runs;
  // a log folder that cannot be written leaves the run without a log.
  const std::wstring logFolder = baseFolder + L"/log";
  platform::CreateFolderChain(logFolder);
  ConfigureLog(lock == platform::InstanceLock::Acquired ? logFolder : std::wstring());

  const int exitCode = mode == L"true" ? RunWindowed(source, second, baseFolder, argc, argv)
                                       : RunSilently(source, second, baseFolder, mode);
  CloseLogFile();
  return exitCode;
}
