/*
 * Checks the button's painting pixel by pixel without a window: Draw calls DrawItem on a picture
 * in memory and returns it. Skin tests compare the result with the resource bitmaps; text tests
 * first draw the button without text in the same state and look only at the pixels that differ.
 * StartDrawing has to run before a test draws.
 */
#include "controls/my_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "controls/message_box.h"
#include "controls/resource_bitmap.h"
#include "controls/test_pixels.h"
#include "controls/test_gui.h"
#include "resources/resource.h"

namespace {

using testpixels::At;
using testpixels::Filled;

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Laid down before drawing, so that a pixel the button leaves out shows up as magenta.
constexpr COLORREF kUnpainted = RGB(255, 0, 255);

// Rows of the 26-row middle bitmap that land on the 21 rows of a 50 x 21
// button: nearest neighbour, first and last rows kept.
constexpr std::array<int, 21> kMiddleRows{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25};

// The template font's faces, so that both backends find one with Chinese glyphs.
FontDescription CrispFont() {
  return FontDescription{{L"宋体", L"SimSun", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"}, 12, 0, false};
}

// Hands DrawItem the structure a paint would bring; the button stays unbound, so PreSubclassWindow
// plays no part.
PixelImage Draw(CMyButton& button, unsigned state, int width = 50, int height = 21) {
  PixelImage image = Filled(width, height, kUnpainted);
  CDC dc(&image, CrispFont());
  DRAWITEMSTRUCT item{IDOK, state, &dc, {0, 0, width, height}};
  button.DrawItem(&item);
  return image;
}

COLORREF Grey(const PixelImage& bitmap, int x, int y) { return At(bitmap, x, y); }

// Pixels that differ between two pictures, as their bounding box (empty: none).
RECT Difference(const PixelImage& a, const PixelImage& b, COLORREF* ink = nullptr) {
  // Starts inside out, so the first differing pixel sets all four edges; without one, right stays
  // below left.
  RECT box{a.width(), a.height(), 0, 0};
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (At(a, x, y) == At(b, x, y)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      // Ends up with the last differing pixel of `a`, so the picture with the text goes first.
      if (ink) *ink = At(a, x, y);
    }
  }
  return box;
}

bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The bitmaps load while the fixture is constructed, which googletest does before SetUp, so
// loading them must not depend on StartDrawing.
class CMyButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartDrawing(); }

  PixelImage left_ = LoadResourceBitmap(IDB_BUTTON_LEFT);
  PixelImage middle_ = LoadResourceBitmap(IDB_BUTTON_MIDDLE);
  PixelImage right_ = LoadResourceBitmap(IDB_BUTTON_RIGHT);
};

TEST_F(CMyButtonTest, NormalButtonIsComposedOfCapsAndStretchedMiddle) {
  CMyButton button;
  PixelImage image = Draw(button, 0);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 50; ++x) {
      // Row 2, for instance, shows row 2 of the caps but row 3 of the middle, because only the
      // middle is scaled.
      COLORREF expected = x < 2 ? Grey(left_, x, y) : x < 48 ? Grey(middle_, 0, kMiddleRows[y]) : Grey(right_, x - 48, y);
      ASSERT_EQ(At(image, x, y), expected) << "x " << x << " y " << y;
    }
  }
}

TEST_F(CMyButtonTest, PressedButtonShiftsThePictureOnePixelOnWhite) {
  CMyButton button;
  PixelImage normal = Draw(button, 0);
  PixelImage pressed = Draw(button, ODS_SELECTED);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 50; ++x) {
      // The pressed picture at 1,1 is the normal one at 0,0; the normal last row and column are
      // cut off.
      COLORREF expected = x == 0 || y == 0 ? kWhite : At(normal, x - 1, y - 1);
      ASSERT_EQ(At(pressed, x, y), expected) << "x " << x << " y " << y;
    }
  }
}

TEST_F(CMyButtonTest, TextIsCentredAndMovesWithThePress) {
  CMyButton button;
  // One bare skin per state, since the press moves the skin as well and would otherwise count as
  // text.
  PixelImage skin = Draw(button, 0), skinPressed = Draw(button, ODS_SELECTED);
  button.SetWindowText(L"确定");
  COLORREF ink = kUnpainted;
  RECT text = Difference(Draw(button, 0), skin, &ink);
  RECT textPressed = Difference(Draw(button, ODS_SELECTED), skinPressed);
  ASSERT_GT(text.Width(), 0);
  EXPECT_EQ(ink, RGB(0, 0, 0));
  EXPECT_EQ(textPressed, (RECT{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1}));

  // Measuring needs only the font, so no picture is given.
  CDC measure(static_cast<PixelImage*>(nullptr), CrispFont());
  SIZE extent = measure.GetTextExtent(L"确定");
  // 25 and 10 are the halves of 50 and 21 in whole numbers, the same rounding DrawItem uses.
  RECT cell{25 - extent.cx / 2, 10 - extent.cy / 2, 25 - extent.cx / 2 + extent.cx, 10 - extent.cy / 2 + extent.cy};
  EXPECT_TRUE(Contains(cell, text)) << "cell " << cell.left << "," << cell.top << " text " << text.left << ","
                                    << text.top << " " << text.Width() << "x" << text.Height();
  // Ink on both halves of the cell: the text is centred, not left-aligned.
  EXPECT_LT(text.left, 25);
  // The right edge is exclusive, so the last inked column is right - 1.
  EXPECT_GT(text.right - 1, 25);

  // Replaced text shows at the next paint.
  PixelImage confirm = Draw(button, 0);
  button.SetWindowText(L"取消");
  EXPECT_NE(Draw(button, 0), confirm);
  button.SetWindowText(L"");
  // An empty caption skips the text branch and leaves the skin alone.
  EXPECT_EQ(Draw(button, 0), skin);
}

TEST_F(CMyButtonTest, DisabledButtonWritesLightGrey) {
  CMyButton button;
  PixelImage skin = Draw(button, ODS_DISABLED);
  button.SetWindowText(L"确定");
  PixelImage image = Draw(button, ODS_DISABLED);
  int ink = 0;
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 50; ++x) {
      if (At(image, x, y) == At(skin, x, y)) continue;
      ++ink;
      // An exact match holds only while glyph edges are not blended with the skin.
      EXPECT_EQ(At(image, x, y), kDisabledText) << "x " << x << " y " << y;
    }
  }
  // Without this the loop would also pass when no text was drawn.
  EXPECT_GT(ink, 10);
}

TEST_F(CMyButtonTest, MissingLeftCapIsReportedAndPaintingGoesOn) {
  std::vector<std::wstring> shown;
  // The handler holds a reference to `shown`, so the previous one goes back before the test ends.
  MessageBoxHandler previous = SetMessageBoxHandler([&](const std::wstring& text) { shown.push_back(text); });
  CMyButton button;
  // An empty picture makes LoadBitmap fail for the left cap alone.
  button.SetBitmapSource([](int id) { return id == IDB_BUTTON_LEFT ? PixelImage() : LoadResourceBitmap(id); });
  PixelImage image = Draw(button, 0);
  SetMessageBoxHandler(previous);

  EXPECT_EQ(shown, std::vector<std::wstring>{L"Load Bitmap failed And errorID = 1814"});
  // The cap's two columns keep the white fill, while the middle still starts at column 2 and the
  // right cap ends at 49.
  EXPECT_EQ(At(image, 0, 5), kWhite);
  EXPECT_EQ(At(image, 1, 5), kWhite);
  EXPECT_EQ(At(image, 2, 0), Grey(middle_, 0, 0));
  EXPECT_EQ(At(image, 49, 0), Grey(right_, 1, 0));
}

TEST_F(CMyButtonTest, PaintingReleasesEverythingItMakes) {
  CMyButton button;
  button.SetWindowText(L"确定");
  // Taken after the button exists, so only objects left over from painting can raise it.
  int objects = CGdiObject::LiveCount();
  Draw(button, 0);
  Draw(button, ODS_SELECTED | ODS_DISABLED);
  EXPECT_EQ(CGdiObject::LiveCount(), objects);
}

}  // namespace
