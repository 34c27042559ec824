#include "shell/install_msg_dlg.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "controls/message_box.h"
#include "controls/msg_dlg.h"
#include "engine/update_engine.h"
#include "platform/folders.h"
#include "platform/thread.h"
#include "resources/resource.h"
#include "shell/client_process.h"
#include "shell/directory_removal.h"
#include "shell/setup_path_reader.h"

namespace {

const wchar_t* FailureHeadline(std::intptr_t status) {
  switch (status) {
    case UPDATE_ERR_MANIFEST: return L"未找到更新配置文件，程序升级失败！";
    case UPDATE_ERR_DOWNLOAD: return L"未成功下载更新文件，程序升级失败！";
    case UPDATE_ERR_UNPACK: return L"未成功解压更新文件，程序升级失败！";
    case UPDATE_ERR_COPY: return L"未成功复制更新文件，程序升级失败！";
    default: return L"程序更新失败！";
  }
}

std::wstring Trimmed(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// In the silent modes nothing tears the engine down: it stays alive, with its
// working folder, until the process ends.
void KeepUntilExit(CUpdateEngine* engine) {
  static auto* kept = new std::vector<CUpdateEngine*>();
  kept->push_back(engine);
}

}  // namespace

CInstallMsgDlg::CInstallMsgDlg() : CSkinDialog(IDD_INSTALL_DIALOG) {}

CInstallMsgDlg::~CInstallMsgDlg() {
  // A worker still running here belongs to a process that is ending.
  if (worker_.joinable()) worker_.detach();
  if (engine_) KeepUntilExit(engine_);
}

void CInstallMsgDlg::SetArguments(std::wstring source, std::wstring second, std::wstring baseFolder,
                                  std::wstring mode) {
  source_ = std::move(source);
  second_ = std::move(second);
  baseFolder_ = std::move(baseFolder);
  mode_ = std::move(mode);
}

void CInstallMsgDlg::DoDataExchange() {
  DDX_Control(IDC_MAIN_TEXT, mainText_);
  DDX_Control(IDC_STATUS_TEXT, statusText_);
  DDX_Control(IDCANCEL, button_);
  DDX_Control(IDC_PROGRESS, progress_);
}

void CInstallMsgDlg::OnShowWindow() {
  if (begun_) return;
  begun_ = true;
  PostMessage(WM_UPDATE_BEGIN, 0, 0);
}

void CInstallMsgDlg::StartUpdate() {
  platform::SleepMilliseconds(timing_.startDelayMs);
  if (CSetupPathReader* reader = GetSetupPathReader()) {
    reader->ReadSetupPath(installFolder_);
    installFolder_ += L"/lumora";
  }

  const bool windowed = mode_ == L"true";
  if (windowed) {
    std::wstring list = Trimmed(FindClientProcesses());
    if (!list.empty()) {
      CMsgDlg prompt;
      prompt.SetMessage(L"提示", L"升级服务将关闭下列程序：\n\n  " + list, 1);
      if (prompt.DoModal() == IDCANCEL) std::_Exit(0);
      for (int attempt = 0; !list.empty() && attempt < timing_.terminateAttempts; ++attempt) {
        TerminateClientProcesses();
        platform::SleepMilliseconds(timing_.terminatePauseMs);
        list = FindClientProcesses();
      }
    }
  }

  target_ = windowed && GetSafeHwnd() ? this : nullptr;
  try {
    worker_ = std::thread([this] { WorkerMain(); });
    workerStarted_ = true;
  } catch (const std::system_error&) {
    AfxMessageBox(L"线程启动失败");
    return;
  }
  if (mode_ == L"false") worker_.join();
}

void CInstallMsgDlg::WorkerMain() {
  auto* engine = new CUpdateEngine();
  engine_ = engine;
  engine->Init(source_, installFolder_, baseFolder_);
  if (engine->DownloadManifest() == 0) SendUpdateMessage(target_, WM_UPDATE_FAILED, UPDATE_ERR_MANIFEST);
  int changedCount = 0;
  engine->ParseManifest(changedCount);
  if (changedCount == 0) {
    progress_.range = 100;
    progressStep_ = 15.0f;
  } else {
    progress_.range = 3 * changedCount;
    progressStep_ = 1.0f;
  }
  UpdateStatus status = engine->RunTasks(target_, mode_ == L"true");
  finalStatus_ = status;
  engineReleased_ = true;
  if (status == UPDATE_OK)
    SendUpdateMessage(target_, WM_UPDATE_SUCCEEDED, 0);
  else
    SendUpdateMessage(target_, WM_UPDATE_FAILED, status);
}

void CInstallMsgDlg::Send(unsigned message, std::intptr_t lParam) { SendMessage(message, 0, lParam); }

void CInstallMsgDlg::Advance() {
  progressCount_ = static_cast<std::int32_t>(static_cast<float>(progressCount_) + progressStep_);
  progress_.position = progressCount_;
  RepaintBar();
}

void CInstallMsgDlg::RepaintBar() { progress_.InvalidateRect(true); }

void CInstallMsgDlg::WindowProc(unsigned message, std::intptr_t, std::intptr_t lParam) {
  switch (message) {
    case WM_UPDATE_BEGIN:
      StartUpdate();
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
      progress_.position = progress_.range;
      RepaintBar();
      mainText_.SetWindowText(L"程序更新完成！");
      statusText_.SetWindowText(L"");
      button_.SetWindowText(L"确定");
      break;
    case WM_UPDATE_FAILED:
      mainText_.SetWindowText(FailureHeadline(lParam));
      statusText_.SetWindowText(L"");
      button_.SetWindowText(L"确定");
      // The working folder, found again as start-up found it.
      DeleteDirectoryTree(platform::DocumentsFolder() + L"/quillon directory/lumora");
      break;
    case WM_UPDATE_FILL:
      progress_.position = progress_.range;
      RepaintBar();
      progressCount_ = 0;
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

void CInstallMsgDlg::OnButton() {
  // While the worker still uses the engine, the process ends without touching
  // it; every installed file is whole, since each is replaced in one step.
  if (worker_.joinable() && !engineReleased_) std::_Exit(0);
  if (updateSucceeded_) LaunchClient(installFolder_);
  delete engine_;
  engine_ = nullptr;
  OnOK();
}

void CInstallMsgDlg::JoinWorker() {
  if (worker_.joinable() && engineReleased_) worker_.join();
}
