/*
 * Runs an update behind a modal window and joins the worker before the run is destroyed.
 */
#include "shell/windowed_run.h"

#include "controls/gui_application.h"
#include "shell/install_msg_dlg.h"
#include "shell/update_run.h"

int RunWindowed(const std::wstring& source, const std::wstring& second, const std::wstring& baseFolder, int& argc,
                char** argv) {
  // Declared first so that it outlives the dialog.
  CUpdateRun run(source, second, baseFolder, L"true");
  GuiApplication application(argc, argv);
  CInstallMsgDlg dialog(run);
  dialog.DoModal();
  run.JoinWorker();
  return 0;
}
