// A dialog built from one of the program's dialog templates. The object lives
// longer than its window: the window exists from Create (or DoModal) until
// the modal loop ends or DestroyWindow runs.
#pragma once

#include "controls/wnd.h"
#include "resources/dialog_template.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(int templateId);
  ~CDialog() override;

  // IDOK or IDCANCEL (or what EndDialog was given); -1 when the template is missing.
  int DoModal();
  // Makes the window and its controls and runs OnInitDialog, without showing
  // the window. False when the program has no such template or the window
  // cannot be made.
  bool Create();
  void DestroyWindow();
  void EndDialog(int result);

  // IDOK runs OnOK, IDCANCEL (also Esc and closing the window) OnCancel.
  void OnCommand(int id) override;

 protected:
  // Binds the controls (DoDataExchange); true puts the focus on the first control that takes it.
  virtual bool OnInitDialog();
  virtual void DoDataExchange();
  virtual void OnOK();
  virtual void OnCancel();
  // Runs after the background was filled with the brush of the CTLCOLOR_DLG request.
  virtual void OnPaint(CDC& dc);
  // The window is about to be shown (WM_SHOWWINDOW).
  virtual void OnShowWindow();

  // Makes the window of template control `id` for `control`; unbound template controls have no window.
  void DDX_Control(int id, CWnd& control);

  std::unique_ptr<PlatformWindow> MakeWindow(PlatformWindow* parent) override;
  void PaintRequested(Canvas& canvas, unsigned itemState) override;
  // Like the original platform, Esc and closing send IDCANCEL, and the dialog
  // decides whether its loop ends.
  void CancelRequested() override;
  void ShowRequested() override;

 private:
  int templateId_;
  const DialogTemplate* template_ = nullptr;
};
