/*
 * Passes a dialog's painting, closing and showing on to its WindowEvents.
 */
#include "controls/qt/dialog_widget.h"

#include <QShowEvent>

#include "controls/qt/qt_canvas.h"

namespace qtbackend {

DialogWidget::DialogWidget(WindowEvents& events)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), events_(events) {}

// QDialog::reject is not called, so whether the dialog closes is up to the handler.
void DialogWidget::reject() { events_.CancelRequested(); }

void DialogWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  events_.PaintRequested(canvas, 0);
}

void DialogWidget::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, such as a restore after minimising, and are not
  // passed on.
  if (!event->spontaneous()) events_.ShowRequested();
  QDialog::showEvent(event);
}

}  // namespace qtbackend
