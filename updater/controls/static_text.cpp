#include "controls/static_text.h"

#include "controls/static_window.h"

QWidget* CStatic::MakeWindow(QWidget* parent) { return new StaticWindow(*this, parent); }

void CStatic::OnPaint(CDC& dc) {
  const CBrush* brush = GetParent() != nullptr ? GetParent()->OnCtlColor(&dc, this, CTLCOLOR_STATIC)
                                               : CWnd::OnCtlColor(&dc, this, CTLCOLOR_STATIC);
  RECT client = GetClientRect();
  dc.FillRect(client, brush);
  dc.DrawText(GetWindowText(), client, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
}
