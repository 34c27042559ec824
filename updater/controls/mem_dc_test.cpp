/*
 * Draws through a CMemDC onto a small image and reads single pixels back. Inner scopes decide when
 * the surface is destroyed, since the copy to the target happens in its destructor.
 */
#include "controls/mem_dc.h"

#include <gtest/gtest.h>

#include "controls/test_pixels.h"
#include "controls/test_gui.h"

namespace {

using testpixels::At;
using testpixels::Filled;

constexpr COLORREF kTargetColour = RGB(10, 200, 30);

class CMemDCTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartDrawing(); }
};

TEST_F(CMemDCTest, PictureReachesTheTargetOnlyWhenTheSurfaceCloses) {
  PixelImage image = Filled(60, 30, kTargetColour);
  CDC target(&image, FontDescription{});
  // Taken before the surface exists, so the later comparison shows that its bitmap was deleted.
  int objects = CGdiObject::LiveCount();
  {
    quillon::CMemDC surface(&target, {0, 0, 50, 21});
    surface.FillSolidRect({0, 0, 50, 21}, RGB(255, 255, 255));
    // Of this rectangle only pixel (49, 20) lies on the surface; its neighbours at x 50 and y 21
    // must keep the target's colour.
    surface.FillSolidRect({49, 20, 60, 30}, RGB(1, 2, 3));  // the surface ends at 50 x 21
    EXPECT_EQ(At(image, 0, 0), kTargetColour);
  }
  EXPECT_EQ(CGdiObject::LiveCount(), objects);
  EXPECT_EQ(At(image, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(At(image, 48, 20), RGB(255, 255, 255));
  EXPECT_EQ(At(image, 49, 20), RGB(1, 2, 3));
  EXPECT_EQ(At(image, 50, 20), kTargetColour);
  EXPECT_EQ(At(image, 49, 21), kTargetColour);
}

TEST_F(CMemDCTest, UntouchedSurfaceCopiesItsInitialBlack) {
  PixelImage image = Filled(10, 10, kTargetColour);
  CDC target(&image, FontDescription{});
  { quillon::CMemDC surface(&target, {0, 0, 4, 3}); }
  // (3, 2) is the last pixel of the 4 x 3 area; the next two lie just outside it.
  EXPECT_EQ(At(image, 3, 2), RGB(0, 0, 0));
  EXPECT_EQ(At(image, 4, 2), kTargetColour);
  EXPECT_EQ(At(image, 3, 3), kTargetColour);
}

TEST_F(CMemDCTest, TargetClipStillApplies) {
  PixelImage image = Filled(10, 10, kTargetColour);
  CDC target(&image, FontDescription{});
  CRgn clip({0, 0, 2, 2});
  target.SelectClipRgn(&clip);
  {
    quillon::CMemDC surface(&target, {0, 0, 5, 5});
    surface.FillSolidRect({0, 0, 5, 5}, RGB(255, 255, 255));
  }
  // The clip ends at 2, so x 1 is copied and x 2 is not.
  EXPECT_EQ(At(image, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(At(image, 2, 1), kTargetColour);
}

}  // namespace
