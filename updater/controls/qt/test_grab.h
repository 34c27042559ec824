// Pictures of widgets and screens for the control tests.
#pragma once

#include <QImage>
#include <QWidget>

#include "controls/pixel_image.h"

namespace testpixels {

inline PixelImage FromQImage(const QImage& image) {
  PixelImage picture(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      picture.Set(x, y, RGB(qRed(p), qGreen(p), qBlue(p)));
    }
  }
  return picture;
}

// What the widget shows, painted afresh.
inline PixelImage Grab(QWidget* widget) { return FromQImage(widget->grab().toImage()); }

}  // namespace testpixels
