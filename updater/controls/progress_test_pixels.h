// The progress bar's pixels, for the control tests of both backends.
#pragma once

#include <gtest/gtest.h>

#include "controls/my_progress_ctrl.h"
#include "controls/test_pixels.h"

namespace testpixels {

// The bar a control `width` wide shows with its fill ending before `fillRight`
// (2 or less: no fill); rows at and below `height` are not checked.
inline void ExpectBar(const PixelImage& image, int width, int height, int fillRight) {
  ASSERT_EQ(image.width(), width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool edgeRow = (y == 0 || y == 11) && x >= 1 && x <= width - 2;
      bool edgeColumn = (x == 0 || x == width - 1) && y >= 1 && y <= 10;
      COLORREF expected = edgeRow || edgeColumn                        ? kProgressOutline
                          : x >= 2 && x < fillRight && y >= 2 && y < 10 ? kProgressFill
                                                                       : kProgressTrough;
      ASSERT_EQ(At(image, x, y), expected) << "x " << x << " y " << y;
    }
  }
}

}  // namespace testpixels
