#include "controls/dialog_window.h"

#include <QShowEvent>

#include "controls/dialog.h"
#include "resources/resource.h"

DialogWindow::DialogWindow(CDialog& owner) : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner) {}

// Esc and the window manager's close come here; like the original platform
// they send IDCANCEL to the dialog, which decides whether the loop ends.
void DialogWindow::reject() { owner_.OnCommand(IDCANCEL); }

void DialogWindow::paintEvent(QPaintEvent*) {
  CDC dc(this, font());
  owner_.PaintWindow(dc);
}

void DialogWindow::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) owner_.OnShowWindow();
  QDialog::showEvent(event);
}
