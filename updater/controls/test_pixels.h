// Pixel helpers of the control tests.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "controls/gdi_types.h"

namespace testpixels {

inline COLORREF At(const QImage& image, int x, int y) {
  QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

inline QImage Filled(int width, int height, COLORREF color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  return image;
}

// One text row per image row: '#' where the pixel has `ink`, '.' elsewhere.
inline std::vector<std::string> Mask(const QImage& image, COLORREF ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) row += At(image, x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testpixels
