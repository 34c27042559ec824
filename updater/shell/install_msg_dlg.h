// The progress window and the driver of one update run. The object exists in
// every mode; its window only in windowed mode ("true"), so in the silent
// modes it carries the run's data and the worker's messages go nowhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "controls/my_button.h"
#include "controls/my_progress_ctrl.h"
#include "controls/skin_dialog.h"
#include "controls/static_text.h"
#include "engine/message_target.h"
#include "engine/update_messages.h"

class CUpdateEngine;

class CInstallMsgDlg : public CSkinDialog, public MessageTarget {
 public:
  // The fixed pauses of a run; tests shorten them.
  struct Timing {
    unsigned startDelayMs = 2000;
    unsigned terminatePauseMs = 1000;
    // A client that cannot be ended must not hold the run forever.
    int terminateAttempts = 30;
  };

  CInstallMsgDlg();
  // Frees the texts and controls; never the engine, which the button frees.
  ~CInstallMsgDlg() override;

  void SetArguments(std::wstring source, std::wstring second, std::wstring baseFolder,
                    std::wstring mode);
  // Finds the installation, asks to close a running client (windowed mode),
  // starts the worker and, in mode "false", waits for it.
  void StartUpdate();
  void WorkerMain();
  // The worker's messages: handled on the window's thread, the sender waiting.
  void Send(unsigned message, std::intptr_t lParam) override;
  void WindowProc(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
  // Command 2 (the button, also Esc) is the button's.
  void OnCommand(int id) override;

  // Waits for a worker that has finished with the engine.
  void JoinWorker();
  bool WorkerStarted() const { return workerStarted_; }
  UpdateStatus finalStatus() const { return finalStatus_; }
  void SetTiming(const Timing& timing) { timing_ = timing; }

  const std::wstring& installFolder() const { return installFolder_; }
  const CStatic& mainText() const { return mainText_; }
  const CStatic& statusText() const { return statusText_; }
  const CMyButton& button() const { return button_; }
  const CMyProgressCtrl& progress() const { return progress_; }
  int progressCount() const { return progressCount_; }
  bool updateSucceeded() const { return updateSucceeded_ != 0; }

 protected:
  void DoDataExchange() override;
  void OnShowWindow() override;

 private:
  void Advance();
  void RepaintBar();
  void OnButton();

  CStatic mainText_;
  CStatic statusText_;
  CMyButton button_;
  CMyProgressCtrl progress_;
  std::int32_t progressCount_ = 0;
  float progressStep_ = 0;
  CUpdateEngine* engine_ = nullptr;
  std::wstring source_;
  std::wstring second_;
  std::wstring baseFolder_;
  std::wstring mode_;
  std::wstring installFolder_;
  std::int32_t updateSucceeded_ = 0;

  Timing timing_;
  MessageTarget* target_ = nullptr;  // null in the silent modes
  std::thread worker_;
  bool workerStarted_ = false;
  // Set once the worker no longer touches the engine.
  std::atomic<bool> engineReleased_{false};
  bool begun_ = false;
  UpdateStatus finalStatus_ = UPDATE_ERR_MANIFEST;
};
