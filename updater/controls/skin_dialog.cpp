/*
 * Answers colour requests with one cached grey brush and draws the frame as four lines.
 */
#include "controls/skin_dialog.h"

const CBrush* CSkinDialog::OnCtlColor(CDC* dc, CWnd* control, unsigned ctlColor) {
  if (ctlColor != CTLCOLOR_DLG && ctlColor != CTLCOLOR_STATIC) return CDialog::OnCtlColor(dc, control, ctlColor);
  dc->SetBkColor(kSkinBackground);
  if (!background_) background_ = std::make_unique<CBrush>(kSkinBackground);
  // The dialog still owns the brush; the pointer is good only while the dialog lives.
  return background_.get();
}

void CSkinDialog::OnPaint(CDC& dc) {
  RECT rc = GetClientRect();
  CPen pen(PS_SOLID, 0, kSkinFrame);
  CPen* oldPen = dc.SelectObject(&pen);
  dc.MoveTo(rc.left, rc.top);
  dc.LineTo(rc.left, rc.bottom);
  // Right and bottom are exclusive: in a client area 50 high, the last row is y 49.
  dc.MoveTo(rc.right, rc.bottom - 1);
  dc.LineTo(rc.left, rc.bottom - 1);
  dc.MoveTo(rc.right - 1, rc.bottom);
  dc.LineTo(rc.right - 1, rc.top);
  dc.MoveTo(rc.right, rc.top);
  dc.LineTo(rc.left, rc.top);
  // The pen is a local, so it must be deselected before it is destroyed.
  dc.SelectObject(oldPen);
}
