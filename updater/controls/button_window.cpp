/*
 * Shows a CButton as a Qt push button: clicks go to the parent's OnCommand, owner-drawn painting
 * to DrawItem, and pointer moves and requested leaves to the owner's handlers.
 */
#include "controls/button_window.h"

#include "controls/button.h"
#include "resources/dialog_template.h"

ButtonWindow::ButtonWindow(CButton& owner, QWidget* parent) : QPushButton(parent), owner_(owner) {
  // Without tracking, Qt sends move events only while a mouse button is held.
  setMouseTracking(true);
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (CWnd* parent = owner_.GetParent()) parent->OnCommand(owner_.GetDlgCtrlID());
  });
}

void ButtonWindow::paintEvent(QPaintEvent* event) {
  if ((owner_.GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW) {
    QPushButton::paintEvent(event);
    return;
  }
  CDC dc(this, font());
  unsigned state = (isDown() ? ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED) | (hasFocus() ? ODS_FOCUS : 0);
  DRAWITEMSTRUCT item{owner_.GetDlgCtrlID(), state, &dc, owner_.GetClientRect()};
  owner_.DrawItem(&item);
}

void ButtonWindow::mouseMoveEvent(QMouseEvent* event) {
  owner_.OnMouseMove();
  QPushButton::mouseMoveEvent(event);
}

void ButtonWindow::leaveEvent(QEvent* event) {
  if (trackingLeave_) {
    // Cleared before the call, so that a handler asking for tracking again keeps its new request.
    trackingLeave_ = false;
    owner_.OnMouseLeave();
  }
  QPushButton::leaveEvent(event);
}
