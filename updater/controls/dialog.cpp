#include "controls/dialog.h"

#include "controls/dialog_units.h"
#include "controls/dialog_window.h"
#include "resources/resource.h"

CDialog::CDialog(int templateId) : templateId_(templateId) {}

CDialog::~CDialog() { DestroyWindow(); }

QWidget* CDialog::MakeWindow(QWidget*) { return new DialogWindow(*this); }

bool CDialog::Create() {
  if (GetSafeHwnd() != nullptr) return true;
  template_ = FindDialogTemplate(templateId_);
  if (template_ == nullptr) return false;
  CWnd::Create(nullptr, nullptr, templateId_, template_->style, L"");
  QWidget* window = GetSafeHwnd();
  window->setFont(DialogFont(*template_));
  RECT size = MapDialogRect(template_->baseUnits, 0, 0, template_->cx, template_->cy);
  window->setFixedSize(size.right, size.bottom);
  OnInitDialog();
  return true;
}

int CDialog::DoModal() {
  if (!Create()) return -1;
  int result = static_cast<QDialog*>(GetSafeHwnd())->exec();
  DestroyWindow();
  return result;
}

void CDialog::DestroyWindow() { delete GetSafeHwnd(); }

void CDialog::EndDialog(int result) {
  if (auto* window = static_cast<QDialog*>(GetSafeHwnd())) window->done(result);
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
  QWidget* window = GetSafeHwnd();
  if (window == nullptr) return;
  for (const ControlTemplate& c : template_->controls) {
    if (c.id != id) continue;
    control.Create(window, this, id, c.style, std::wstring(c.text));
    RECT r = MapDialogRect(template_->baseUnits, c.x, c.y, c.cx, c.cy);
    QWidget* child = control.GetSafeHwnd();
    child->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    child->setVisible((c.style & WS_VISIBLE) != 0);
    control.PreSubclassWindow();
    return;
  }
}

void CDialog::PaintWindow(CDC& dc) {
  dc.FillRect(GetClientRect(), OnCtlColor(&dc, this, CTLCOLOR_DLG));
  OnPaint(dc);
}
