/*
 * Turns a template number into a window and can run it modally. Create finds the template, makes
 * the window and calls OnInitDialog, which binds the controls through DoDataExchange; DoModal adds
 * the loop and the teardown. Button commands and cancel requests meet in OnCommand, whose handlers
 * end the loop through EndDialog.
 */
#include "controls/dialog.h"

#include "controls/dialog_units.h"
#include "controls/window_backend.h"
#include "resources/resource.h"

CDialog::CDialog(int templateId) : templateId_(templateId) {}

CDialog::~CDialog() { DestroyWindow(); }

std::unique_ptr<PlatformWindow> CDialog::MakeWindow(PlatformWindow*) {
  return backend::MakeDialogWindow(*this, *template_, GetFont());
}

bool CDialog::Create() {
  // A second call keeps the existing window, so the controls are not bound twice.
  if (GetSafeHwnd() != nullptr) return true;
  // The lookup comes before the window is made because MakeWindow and DDX_Control dereference
  // template_.
  template_ = FindDialogTemplate(templateId_);
  if (template_ == nullptr) return false;
  CWnd::Create(nullptr, nullptr, templateId_, template_->style, L"", DialogFont(*template_));
  if (GetSafeHwnd() == nullptr) return false;
  OnInitDialog();
  return true;
}

int CDialog::DoModal() {
  if (!Create()) return -1;
  int result = GetSafeHwnd()->RunModal();
  DestroyWindow();
  return result;
}

void CDialog::DestroyWindow() { DestroyPlatformWindow(); }

void CDialog::EndDialog(int result) {
  // Without a window there is no loop to end, so the call does nothing.
  if (PlatformWindow* window = GetSafeHwnd()) window->EndModal(result);
}

void CDialog::OnCommand(int id) {
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

bool CDialog::OnInitDialog() {
  DoDataExchange();
  return true;
}

void CDialog::DoDataExchange() {}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnPaint(CDC&) {}

void CDialog::OnShowWindow() {}

void CDialog::DDX_Control(int id, CWnd& control) {
  PlatformWindow* window = GetSafeHwnd();
  if (window == nullptr) return;
  for (const ControlTemplate& c : template_->controls) {
    if (c.id != id) continue;
    control.Create(window, this, id, c.style, std::wstring(c.text), GetFont());
    PlatformWindow* child = control.GetSafeHwnd();
    // Template positions are in dialog units; the dialog's own window converts them to pixels.
    child->Place(window->MapDialogRect(c.x, c.y, c.cx, c.cy));
    child->SetVisible((c.style & WS_VISIBLE) != 0);
    // The hook runs last, when the control already has its window, place and visibility.
    control.PreSubclassWindow();
    return;
  }
}

void CDialog::PaintRequested(Canvas& canvas, unsigned) {
  CDC dc(canvas, GetFont());
  dc.FillRect(GetClientRect(), OnCtlColor(&dc, this, CTLCOLOR_DLG));
  OnPaint(dc);
}

void CDialog::CancelRequested() { OnCommand(IDCANCEL); }

void CDialog::ShowRequested() { OnShowWindow(); }
