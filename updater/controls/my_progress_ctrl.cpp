/*
 * Draws a progress bar in an owner-drawn button: trough first, then the fill, then the outline on
 * top. Each paint reads position and range afresh, so a change shows at the next repaint.
 */
#include "controls/my_progress_ctrl.h"

#include <algorithm>
#include <cstdint>

#include "resources/dialog_template.h"

void CMyProgressCtrl::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  ModifyStyle(0, BS_OWNERDRAW);
}

void CMyProgressCtrl::DrawItem(DRAWITEMSTRUCT* item) {
  CDC* dc = item->dc;
  RECT rc = item->rcItem;
  dc->SaveDC();
  rc.bottom = rc.top + 12;
  dc->SelectStockObject(NULL_BRUSH);
  dc->FillSolidRect(rc, kProgressTrough);
  if (range > 0) {
    // In 64 bits, so a large position cannot overflow; past the edges the window clips anyway.
    std::int64_t right = std::clamp<std::int64_t>(static_cast<std::int64_t>(position) * rc.right / range,
                                                  rc.left, rc.right);
    // With 50 of 100 on 263 pixels, right is 131 and columns 2 to 130 are filled; a right of 2 or
    // less fills nothing.
    dc->FillSolidRect({rc.left + 2, rc.top + 2, static_cast<int>(right), rc.bottom - 2}, kProgressFill);
  }
  CPen pen(PS_SOLID, 0, kProgressOutline);
  // Hollow, so that RoundRect leaves the fill visible.
  CBrush hollow(LOGBRUSH{BS_NULL, 0});
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&hollow);
  dc->RoundRect(rc, POINT{5, 5});
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  dc->RestoreDC(-1);
}
