/*
 * Passes what happens in a button's platform window on to the button's overridable handlers, and
 * reports clicks to the parent by control id.
 */
#include "controls/button.h"

#include "controls/window_backend.h"
#include "resources/dialog_template.h"

std::unique_ptr<PlatformWindow> CButton::MakeWindow(PlatformWindow* parent) {
  return backend::MakeButtonWindow(*parent, *this, GetDlgCtrlID(), GetStyle());
}

void CButton::OnMouseMove() {}

void CButton::OnMouseLeave() {}

void CButton::TrackMouseLeave() {
  if (PlatformWindow* window = GetSafeHwnd()) window->TrackMouseLeave();
}

void CButton::PaintRequested(Canvas& canvas, unsigned itemState) {
  // The context lives only for this call, so DrawItem must not keep the item or its dc pointer.
  CDC dc(canvas, GetFont());
  DRAWITEMSTRUCT item{GetDlgCtrlID(), itemState, &dc, GetClientRect()};
  DrawItem(&item);
}

bool CButton::DrawsItself() const { return (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }

void CButton::Clicked() {
  // A button without a parent drops the click.
  if (CWnd* parent = GetParent()) parent->OnCommand(GetDlgCtrlID());
}

void CButton::MouseMoved() { OnMouseMove(); }

void CButton::MouseLeft() { OnMouseLeave(); }
