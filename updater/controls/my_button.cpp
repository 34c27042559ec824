/*
 * Paints a push button from three bitmaps and its caption. Binding to a window makes the button
 * owner-drawn, so paint requests reach DrawItem, which lays down the skin through PaintSkin and
 * then writes the text over it. Pointer moves and leaves switch hover_, so that one visit of the
 * pointer asks for one leave report.
 */
#include "controls/my_button.h"

#include "controls/mem_dc.h"
#include "controls/message_box.h"
#include "controls/resource_bitmap.h"
#include "log/wide_format.h"
#include "resources/dialog_template.h"
#include "resources/resource.h"

CMyButton::CMyButton() : bitmapSource_(LoadResourceBitmap) {}

CMyButton::~CMyButton() = default;

void CMyButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // The type bits of a plain or default push button lie within BS_OWNERDRAW, so adding is enough
  // and nothing needs removing.
  ModifyStyle(0, BS_OWNERDRAW);
  RECT rc = GetClientRect();
  windowRegion_.reset();
  SetWindowRgn(nullptr, false);
  windowRegion_ = std::make_unique<CRgn>(rc);
  SetWindowRgn(windowRegion_.get(), true);
  // MoveWindow expects the parent's coordinates for a child, while the region above needs rc still
  // starting at 0,0.
  ClientToScreen(rc);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(rc);
  MoveWindow(rc, true);
}

void CMyButton::DrawItem(DRAWITEMSTRUCT* item) {
  CDC* dc = item->dc;
  RECT rc = item->rcItem;
  PaintSkin(dc, rc, item->itemState);

  dc->SaveDC();
  const std::wstring& text = GetWindowText();
  if (!text.empty()) {
    auto clip = std::make_unique<CRgn>(rc);
    dc->SelectClipRgn(clip.get());
    SIZE extent = dc->GetTextExtent(text);
    // A 24 x 14 text in a 50 x 21 button starts at 25 - 12 = 13 and 10 - 7 = 3, or at 14, 4 when
    // pressed.
    int x = (rc.right - rc.left) / 2 - extent.cx / 2;
    int y = (rc.bottom - rc.top) / 2 - extent.cy / 2;
    if (item->itemState & ODS_SELECTED) {
      ++x;
      ++y;
    }
    if (item->itemState & ODS_DISABLED) dc->SetTextColor(kDisabledText);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(x, y, text);
    dc->SelectClipRgn(nullptr);
  }
  dc->RestoreDC(-1);
}

void CMyButton::PaintSkin(CDC* dc, RECT rc, unsigned state) {
  dc->SaveDC();
  {
    quillon::CMemDC surface(dc, rc);
    surface.FillSolidRect(rc, RGB(255, 255, 255));
    CDC source;
    source.CreateCompatibleDC(&surface);

    auto left = std::make_unique<CBitmap>();
    if (!left->LoadBitmap(IDB_BUTTON_LEFT, bitmapSource_)) {
      AfxMessageBox(FormatWide(L"Load Bitmap failed And errorID = %ld", ERROR_RESOURCE_NAME_NOT_FOUND));
    }
    // The size stays the same, so row 0 and column 0 keep the white fill and the picture's last
    // row and column fall off the edge.
    if (state & ODS_SELECTED) rc = {rc.left + 1, rc.top + 1, rc.right + 1, rc.bottom + 1};
    int height = rc.bottom - rc.top;

    CBitmap* previous = source.SelectObject(left.get());
    surface.BitBlt(rc.left, rc.top, 2, height, &source, 0, 0, SRCCOPY);
    // A bitmap must be out of the DC before it is destroyed.
    source.SelectObject(previous);
    left.reset();

    auto middle = std::make_unique<CBitmap>();
    middle->LoadBitmap(IDB_BUTTON_MIDDLE, bitmapSource_);
    previous = source.SelectObject(middle.get());
    // One source column, 26 rows high, fills everything between the two-pixel caps: columns 2 to
    // 47 of a 50-pixel button.
    surface.StretchBlt(rc.left + 2, rc.top, (rc.right - rc.left) - 4, height, &source, 0, 0, 1, 26, SRCCOPY);
    source.SelectObject(previous);
    middle.reset();

    auto right = std::make_unique<CBitmap>();
    right->LoadBitmap(IDB_BUTTON_RIGHT, bitmapSource_);
    previous = source.SelectObject(right.get());
    surface.BitBlt(rc.right - 2, rc.top, 2, height, &source, 0, 0, SRCCOPY);
    source.SelectObject(previous);
  }
  dc->RestoreDC(-1);
}

void CMyButton::OnMouseMove() {
  if (hover_ == 0) {
    hover_ = 1;
    TrackMouseLeave();
  }
}

void CMyButton::OnMouseLeave() {
  hover_ = 0;
  InvalidateRect(true);
}
