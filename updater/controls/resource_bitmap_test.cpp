#include "controls/resource_bitmap.h"

#include <gtest/gtest.h>

#include <array>

#include "resources/resource.h"

namespace {

// Grey level of every pixel of the button skin: 145 columns 0-1, 146, 147 columns 0-1.
constexpr std::array<std::array<int, 5>, 26> kSkin{{
    {205, 183, 182, 185, 208}, {186, 255, 255, 251, 185}, {186, 255, 253, 251, 185},
    {186, 255, 251, 251, 185}, {186, 255, 251, 251, 185}, {186, 255, 250, 251, 185},
    {186, 255, 249, 251, 185}, {186, 255, 248, 251, 185}, {186, 255, 246, 251, 185},
    {186, 255, 245, 251, 185}, {187, 255, 243, 251, 185}, {186, 255, 243, 251, 185},
    {185, 255, 239, 252, 185}, {183, 255, 238, 254, 183}, {182, 255, 237, 255, 182},
    {182, 255, 235, 255, 182}, {182, 255, 234, 255, 182}, {182, 255, 232, 255, 183},
    {182, 254, 231, 255, 183}, {182, 255, 230, 255, 181}, {181, 255, 229, 255, 182},
    {183, 254, 227, 255, 182}, {182, 255, 226, 255, 182}, {182, 255, 227, 255, 182},
    {182, 255, 255, 255, 182}, {205, 182, 182, 182, 205},
}};

TEST(ResourceBitmap, SkinBitmapsHoldTheGreyTable) {
  struct Case {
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
        int grey = kSkin[y][c.firstColumn + x];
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
