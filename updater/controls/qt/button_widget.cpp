/*
 * Turns a Qt push button's clicks, paints and mouse events into calls on WindowEvents. An
 * owner-drawn button is painted through a QtCanvas, others by Qt. A leave is passed on only after
 * TrackLeave, and once per request.
 */
#include "controls/qt/button_widget.h"

#include "controls/gdi_types.h"
#include "controls/qt/qt_canvas.h"
#include "resources/dialog_template.h"

namespace qtbackend {

ButtonWidget::ButtonWidget(WindowEvents& events, QWidget* parent, std::uint32_t style)
    : QPushButton(parent), events_(events) {
  // Without tracking, Qt sends moves only while a mouse button is held down.
  setMouseTracking(true);
  // Otherwise Qt could make a focused button in a dialog the default one by itself.
  setAutoDefault(false);
  setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
  connect(this, &QPushButton::clicked, this, [this] { events_.Clicked(); });
}

void ButtonWidget::paintEvent(QPaintEvent* event) {
  if (!events_.DrawsItself()) {
    QPushButton::paintEvent(event);
    return;
  }
  QtCanvas canvas(this);
  unsigned state = (isDown() ? ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED) | (hasFocus() ? ODS_FOCUS : 0);
  events_.PaintRequested(canvas, state);
}

void ButtonWidget::mouseMoveEvent(QMouseEvent* event) {
  events_.MouseMoved();
  QPushButton::mouseMoveEvent(event);
}

void ButtonWidget::leaveEvent(QEvent* event) {
  if (trackingLeave_) {
    // Cleared first, so that a new request made by the handler survives.
    trackingLeave_ = false;
    events_.MouseLeft();
  }
  QPushButton::leaveEvent(event);
}

}  // namespace qtbackend
