/*
 * Carries a platform window's calls to a Qt widget and hands messages to the window's event sink.
 * The widget sits in a QPointer, which turns null when Qt deletes the widget, so callers get zero
 * values or no effect afterwards. Messages reach the sink on the widget's thread, either directly
 * or through its event queue.
 */
#include "controls/qt/qt_window.h"

#include <QDialog>
#include <QMetaObject>
#include <QRegion>
#include <QThread>

#include "controls/dialog_units.h"
#include "controls/qt/button_widget.h"
#include "controls/qt/qt_conversions.h"

namespace qtbackend {

// Deleting null does nothing, so a widget already destroyed with its parent is not deleted twice.
QtWindow::~QtWindow() { delete widget_.data(); }

void QtWindow::SetVisible(bool visible) {
  if (widget_) widget_->setVisible(visible);
}

bool QtWindow::IsVisible() const { return widget_ && widget_->isVisible(); }

void QtWindow::SetEnabled(bool enabled) {
  if (widget_) widget_->setEnabled(enabled);
}

void QtWindow::Invalidate() {
  if (widget_) widget_->update();
}

SIZE QtWindow::ClientSize() const {
  if (!widget_) return {0, 0};
  return {widget_->width(), widget_->height()};
}

void QtWindow::Place(const RECT& rect) {
  if (widget_) widget_->setGeometry(ToQRect(rect));
}

void QtWindow::SetShape(const RECT* rect) {
  if (!widget_) return;
  if (rect == nullptr)
    widget_->clearMask();
  else
    widget_->setMask(QRegion(ToQRect(*rect)));
}

POINT QtWindow::ScreenOrigin() const {
  if (!widget_) return {0, 0};
  QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
  return {origin.x(), origin.y()};
}

void QtWindow::TrackMouseLeave() {
  if (auto* button = dynamic_cast<ButtonWidget*>(widget_.data())) button->TrackLeave();
}

RECT QtWindow::MapDialogRect(int x, int y, int cx, int cy) const {
  return ::MapDialogRect(units_, x, y, cx, cy);
}

// exec() runs a nested event loop until done() is called; -1 means that the widget is gone or is
// no dialog.
int QtWindow::RunModal() {
  auto* dialog = qobject_cast<QDialog*>(widget_.data());
  return dialog != nullptr ? dialog->exec() : -1;
}

void QtWindow::EndModal(int result) {
  if (auto* dialog = qobject_cast<QDialog*>(widget_.data())) dialog->done(result);
}

void QtWindow::Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  QWidget* widget = widget_.data();
  if (widget == nullptr) return;
  // A blocking queued call to the current thread would deadlock, hence the direct call. From
  // another thread, Send waits until the widget's thread has handled the message, so that thread
  // must be running its event loop.
  if (QThread::currentThread() == widget->thread()) {
    events_.MessageArrived(message, wParam, lParam);
    return;
  }
  QMetaObject::invokeMethod(
      widget, [this, message, wParam, lParam] { events_.MessageArrived(message, wParam, lParam); },
      Qt::BlockingQueuedConnection);
}

void QtWindow::Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  QWidget* widget = widget_.data();
  if (widget == nullptr) return;
  // Queued even on the widget's own thread, so the handler runs after the current one returns. Qt
  // drops calls still queued when the widget is destroyed.
  QMetaObject::invokeMethod(
      widget, [this, message, wParam, lParam] { events_.MessageArrived(message, wParam, lParam); },
      Qt::QueuedConnection);
}

QWidget* WidgetOf(const PlatformWindow* window) {
  auto* qt = dynamic_cast<const QtWindow*>(window);
  return qt != nullptr ? qt->widget() : nullptr;
}

}  // namespace qtbackend
