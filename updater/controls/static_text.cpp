/*
 * Creates the window of a static text and paints it: a paint request becomes a drawing context
 * with the control's font, then the background is filled and the text drawn over it.
 */
#include "controls/static_text.h"

#include "controls/window_backend.h"

std::unique_ptr<PlatformWindow> CStatic::MakeWindow(PlatformWindow* parent) {
  return backend::MakeStaticWindow(*parent, *this, GetDlgCtrlID());
}

void CStatic::PaintRequested(Canvas& canvas, unsigned) {
  CDC dc(canvas, GetFont());
  OnPaint(dc);
}

void CStatic::OnPaint(CDC& dc) {
  // Asked before any drawing, because the handler may also set colours on the context.
  const CBrush* brush = GetParent() != nullptr ? GetParent()->OnCtlColor(&dc, this, CTLCOLOR_STATIC)
                                               : CWnd::OnCtlColor(&dc, this, CTLCOLOR_STATIC);
  RECT client = GetClientRect();
  dc.FillRect(client, brush);
  dc.DrawText(GetWindowText(), client, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
}
