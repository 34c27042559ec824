/*
 * Paints the widget by passing its owner a context with the widget's font.
 */
#include "controls/static_window.h"

#include "controls/static_text.h"

void StaticWindow::paintEvent(QPaintEvent*) {
  CDC dc(this, font());
  owner_.OnPaint(dc);
}
