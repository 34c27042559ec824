#include "shell/quillon_update_app.h"

#include "log/log_environment.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "shell/silent_run.h"
#include "shell/windowed_run.h"

int CQuillonUpdateApp::InitInstance(int argc, char** argv, const std::vector<std::wstring>& args) {
  if (platform::AcquireSingleInstance(kInstanceMutexName) == platform::InstanceLock::AlreadyExists)
    return 0;
  ConfigureLogFromEnvironment();

  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::wstring(); };
  const std::wstring source = arg(0), second = arg(1), mode = arg(2);

  const std::wstring baseFolder = platform::DocumentsFolder() + L"/quillon directory";
  platform::CreateFolderChain(baseFolder + L"/log");

  const int exitCode = mode == L"true" ? RunWindowed(source, second, baseFolder, argc, argv)
                                       : RunSilently(source, second, baseFolder, mode);
  CloseLogFile();
  return exitCode;
}
