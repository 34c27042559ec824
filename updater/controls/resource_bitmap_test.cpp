/*
 * Compares the three button skin bitmaps pixel by pixel with one table of greys, and checks that
 * numbers without a bitmap give a null picture.
 */
#include "controls/resource_bitmap.h"

#include <gtest/gtest.h>

#include "controls/test_pixels.h"
#include "resources/resource.h"

namespace {


TEST(ResourceBitmap, SkinBitmapsHoldTheGreyTable) {
  struct Case {
    // The bitmaps lie side by side in the table's five columns: x 1 of the right one, which starts
    // at column 3, is column 4.
    int id, width, firstColumn;
  } cases[] = {{IDB_BUTTON_LEFT, 2, 0}, {IDB_BUTTON_MIDDLE, 1, 2}, {IDB_BUTTON_RIGHT, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PixelImage image = LoadResourceBitmap(c.id);
    ASSERT_FALSE(image.IsNull());
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), 26);
    for (int y = 0; y < 26; ++y) {
      for (int x = 0; x < c.width; ++x) {
        int grey = testpixels::kSkinGreys[y][c.firstColumn + x];
        EXPECT_EQ(image.At(x, y), RGB(grey, grey, grey)) << "x " << x << " y " << y;
      }
    }
  }
}

TEST(ResourceBitmap, UnknownNumberGivesNullImage) {
  EXPECT_TRUE(LoadResourceBitmap(144).IsNull());
  EXPECT_TRUE(LoadResourceBitmap(IDD_MSG_DIALOG).IsNull());
}

}  // namespace
