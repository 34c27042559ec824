/*
 * Paints through a canvas that lives for one paint event, with item state 0.
 */
#include "controls/qt/static_widget.h"

#include "controls/qt/qt_canvas.h"

namespace qtbackend {

void StaticWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  events_.PaintRequested(canvas, 0);
}

}  // namespace qtbackend
