// Pixel helpers of the control tests.
#pragma once

#include <string>
#include <vector>

#include "controls/gdi_types.h"
#include "controls/pixel_image.h"

namespace testpixels {

inline COLORREF At(const PixelImage& image, int x, int y) { return image.At(x, y); }

inline PixelImage Filled(int width, int height, COLORREF color) { return PixelImage(width, height, color); }

// One text row per image row: '#' where the pixel has `ink`, '.' elsewhere.
inline std::vector<std::string> Mask(const PixelImage& image, COLORREF ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) row += At(image, x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testpixels
