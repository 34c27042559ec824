/*
 * Fills the prompt's controls from stored values and draws its inner box over the skin's painting.
 * SetMessage only stores, so it has to run before Create or DoModal, when OnInitDialog copies the
 * texts.
 */
#include "controls/msg_dlg.h"

#include "resources/resource.h"

namespace {
constexpr int kHeaderBand = 28;
constexpr int kInnerMargin = 5;
}  // namespace

CMsgDlg::CMsgDlg() : CSkinDialog(IDD_MSG_DIALOG) {}

void CMsgDlg::SetMessage(const std::wstring& title, const std::wstring& text, int showCancel) {
  title_ = title;
  text_ = text;
  showCancel_ = showCancel;
}

void CMsgDlg::DoDataExchange() {
  CSkinDialog::DoDataExchange();
  DDX_Control(IDC_MSG_TEXT, body_);
  DDX_Control(IDOK, okButton_);
  DDX_Control(IDCANCEL, cancelButton_);
  DDX_Control(IDC_MSG_TITLE, header_);
}

bool CMsgDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The texts follow the base call because the controls get their windows during its data
  // exchange.
  header_.SetWindowText(title_);
  body_.SetWindowText(text_);
  if (showCancel_ == 0) cancelButton_.ShowWindow(SW_HIDE);
  return true;
}

void CMsgDlg::OnPaint(CDC& dc) {
  CSkinDialog::OnPaint(dc);
  RECT rc = GetClientRect();
  int top = rc.top + kHeaderBand;
  CPen pen(PS_SOLID, 0, kSkinFrame);
  CPen* oldPen = dc.SelectObject(&pen);
  // In a 318 x 138 client area the box runs from (5, 28) to (313, 133).
  dc.MoveTo(rc.right - kInnerMargin, top);
  dc.LineTo(rc.right - kInnerMargin, rc.bottom - kInnerMargin);
  dc.MoveTo(rc.left + kInnerMargin, top);
  dc.LineTo(rc.left + kInnerMargin, rc.bottom - kInnerMargin);
  dc.MoveTo(rc.left + kInnerMargin, top);
  dc.LineTo(rc.right - kInnerMargin, top);
  dc.MoveTo(rc.left + kInnerMargin, rc.bottom - kInnerMargin);
  dc.LineTo(rc.right - kInnerMargin, rc.bottom - kInnerMargin);
  // The local pen must be out of the context before it is destroyed.
  dc.SelectObject(oldPen);
}
