// The progress window of a windowed run: its texts, bar and button, and the
// handling of the worker's messages. The run itself is driven by CUpdateRun.
#pragma once

#include <cstdint>

#include "controls/my_button.h"
#include "controls/my_progress_ctrl.h"
#include "controls/skin_dialog.h"
#include "controls/static_text.h"
#include "engine/message_target.h"
#include "engine/update_messages.h"

class CUpdateRun;

class CInstallMsgDlg : public CSkinDialog, public MessageTarget {
 public:
  explicit CInstallMsgDlg(CUpdateRun& run);

  // The worker's messages: handled on the window's thread, the sender waiting.
  void Send(unsigned message, std::intptr_t lParam) override;
  void WindowProc(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
  // Command 2 (the button, also Esc) is the button's.
  void OnCommand(int id) override;

  const CStatic& mainText() const { return mainText_; }
  const CStatic& statusText() const { return statusText_; }
  const CMyButton& button() const { return button_; }
  const CMyProgressCtrl& progress() const { return progress_; }
  int progressCount() const;
  bool updateSucceeded() const { return updateSucceeded_ != 0; }

 protected:
  void DoDataExchange() override;
  void OnShowWindow() override;

 private:
  void Advance();
  void FillBar();
  void RepaintBar();
  void ShowOutcome();
  void OnButton();

  CUpdateRun& run_;
  CStatic mainText_;
  CStatic statusText_;
  CMyButton button_;
  CMyProgressCtrl progress_;
  std::int32_t updateSucceeded_ = 0;
  bool begun_ = false;
  // Set while handling the worker's final message: from then on the button
  // closes the window instead of ending the process.
  bool outcomeShown_ = false;
};
