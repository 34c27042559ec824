#include "shell/quillon_update_app.h"

#include <cstdio>
#include <cstdlib>

#include "controls/gui_application.h"
#include "controls/message_box.h"
#include "log/log_environment.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "platform/text_convert.h"
#include "shell/install_msg_dlg.h"
#include "shell/update_run.h"

int CQuillonUpdateApp::InitInstance(int argc, char** argv, const std::vector<std::wstring>& args) {
  if (platform::AcquireSingleInstance(kInstanceMutexName) == platform::InstanceLock::AlreadyExists)
    return 0;
  ConfigureLogFromEnvironment();

  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::wstring(); };
  const std::wstring source = arg(0), second = arg(1), mode = arg(2);

  const std::wstring baseFolder = platform::DocumentsFolder() + L"/quillon directory";
  platform::CreateFolderChain(baseFolder + L"/log");

  CUpdateRun run(source, second, baseFolder, mode);
  int exitCode = 0;
  if (mode == L"true") {
    GuiApplication application(argc, argv);
    CInstallMsgDlg dialog(run);
    dialog.DoModal();
    run.JoinWorker();
  } else {
    // No display is needed in the silent modes, so none is opened.
    SetMessageBoxHandler([](const std::wstring& text) {
      std::fprintf(stderr, "LMUpdate: %s\n", platform::WideToUtf8(text).c_str());
    });
    run.StartUpdate(nullptr);
    if (mode == L"false") {
      exitCode = run.finalStatus();
    } else if (run.WorkerStarted()) {
      // The process ends at once, cutting the run off.
      std::fflush(nullptr);
      std::_Exit(0);
    }
  }
  CloseLogFile();
  return exitCode;
}
