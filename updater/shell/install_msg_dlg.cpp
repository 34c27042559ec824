#include "shell/install_msg_dlg.h"

#include "controls/message_box.h"
#include "controls/msg_dlg.h"
#include "platform/folders.h"
#include "resources/resource.h"
#include "shell/client_process.h"
#include "shell/directory_removal.h"
#include "shell/update_run.h"

namespace {

// A status without a text of its own, such as UPDATE_ERR_CLIENT_RUNNING, gets the general
// headline.
const wchar_t* FailureHeadline(std::intptr_t status) {
  switch (status) {
    case UPDATE_ERR_MANIFEST: return L"未找到更新配置文件，程序升级失败！";
    case UPDATE_ERR_DOWNLOAD: return L"未成功下载更新文件，程序升级失败！";
    case UPDATE_ERR_UNPACK: return L"未成功解压更新文件，程序升级失败！";
    case UPDATE_ERR_COPY: return L"未成功复制更新文件，程序升级失败！";
    default: return L"程序更新失败！";
  }
}

}  // namespace

CInstallMsgDlg::CInstallMsgDlg(CUpdateRun& run) : CSkinDialog(IDD_INSTALL_DIALOG), run_(run) {
  // The first prompt asks and counts every answer but IDCANCEL as consent; the second only
  // informs. Neither captures the dialog, so they do not depend on its lifetime.
  run_.SetPrompts({[](const std::wstring& text) {
                     CMsgDlg prompt;
                     prompt.SetMessage(L"提示", text, 1);
                     return prompt.DoModal() != IDCANCEL;
                   },
                   [](const std::wstring& text) { AfxMessageBox(text); }});
}

void CInstallMsgDlg::DoDataExchange() {
  DDX_Control(IDC_MAIN_TEXT, mainText_);
  DDX_Control(IDC_STATUS_TEXT, statusText_);
  // The button keeps the number IDCANCEL even when its text becomes 确定, so cancelling and closing
  // arrive as the same command.
  DDX_Control(IDCANCEL, button_);
  DDX_Control(IDC_PROGRESS, progress_);
}

void CInstallMsgDlg::OnShowWindow() {
  // A window can be shown more than once, but the run may begin only once. The message is posted,
  // not sent, so that the showing finishes first.
  if (begun_) return;
  begun_ = true;
  PostMessage(WM_UPDATE_BEGIN, 0, 0);
}

void CInstallMsgDlg::Send(unsigned message, std::intptr_t lParam) { SendMessage(message, 0, lParam); }

int CInstallMsgDlg::progressCount() const { return run_.progress().count(); }

void CInstallMsgDlg::Advance() {
  progress_.range = run_.progress().range();
  progress_.position = run_.progress().Advance();
  RepaintBar();
}

void CInstallMsgDlg::FillBar() {
  progress_.range = run_.progress().range();
  // Moves only the bar and leaves the run's count alone: a run of two files ends with a full bar
  // of 6 and a count of 10.
  progress_.position = progress_.range;
  RepaintBar();
}

// The worker marks the engine released before it sends its final message, so
// a failure message that comes earlier (the manifest's first) is not the outcome.
void CInstallMsgDlg::ShowOutcome() {
  if (run_.EngineReleased()) outcomeShown_ = true;
}

void CInstallMsgDlg::RepaintBar() { progress_.InvalidateRect(true); }

void CInstallMsgDlg::WindowProc(unsigned message, std::intptr_t, std::intptr_t lParam) {
  switch (message) {
    case WM_UPDATE_BEGIN:
      run_.StartUpdate(GetSafeHwnd() ? this : nullptr);
      break;
    case WM_UPDATE_STEP:
    case WM_UPDATE_FILE_DONE:
      Advance();
      break;
    case WM_UPDATE_DOWNLOADING:
      Advance();
      statusText_.SetWindowText(L"正在下载压缩文件...");
      break;
    case WM_UPDATE_UNPACKING:
      Advance();
      statusText_.SetWindowText(L"正在解压缩...");
      break;
    case WM_UPDATE_COPYING:
      Advance();
      statusText_.SetWindowText(L"正在拷贝文件...");
      break;
    case WM_UPDATE_REGISTERING:
      Advance();
      statusText_.SetWindowText(L"正在进行文件注册...");
      break;
    case WM_UPDATE_SUCCEEDED:
      updateSucceeded_ = 1;
      FillBar();
      mainText_.SetWindowText(L"程序更新完成！");
      statusText_.SetWindowText(L"");
      button_.SetWindowText(L"确定");
      ShowOutcome();
      break;
    case WM_UPDATE_FAILED:
      mainText_.SetWindowText(FailureHeadline(lParam));
      statusText_.SetWindowText(L"");
      button_.SetWindowText(L"确定");
      // What a failed download, unpack or install fetched stays for the next
      // run, which checks it again before it uses it; the working folder
      // (found again as start-up found it) goes after other failures.
      if (lParam < UPDATE_ERR_DOWNLOAD || lParam > UPDATE_ERR_COPY)
        DeleteDirectoryTree(platform::DocumentsFolder() + L"/quillon directory/lumora");
      ShowOutcome();
      break;
    case WM_UPDATE_FILL:
      FillBar();
      run_.progress().Reset();
      break;
    default:
      break;
  }
}

void CInstallMsgDlg::OnCommand(int id) {
  if (id == IDCANCEL)
    OnButton();
  else
    CSkinDialog::OnCommand(id);
}

// What a press does depends on the run: before the outcome is shown it ends the process, after a
// success it starts the client and closes the window, and after a failure it only closes the
// window.
void CInstallMsgDlg::OnButton() {
  // While the worker still uses the engine, the process ends without touching
  // it; every installed file is whole, since each is replaced in one step.
  if (run_.WorkerStarted() && !outcomeShown_) run_.EndProcessNow(L"the user ended it");
  if (updateSucceeded_) LaunchClient(run_.installFolder());
  run_.ReleaseEngine();
  OnOK();
}
