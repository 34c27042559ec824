/*
 * Draws on small in-memory pictures and compares the result with character maps, where '#' marks a
 * pixel of the colour asked for. The expected maps fix the pixel rules at their edges: which end
 * of a line is left out, where a rectangle stops and what a copy skips. The copy tests first
 * prepare a memory context as the source; the remaining tests check saved state, text backgrounds
 * and the count of live drawing objects.
 */
#include "controls/dc.h"

#include <gtest/gtest.h>

#include "controls/test_pixels.h"
#include "controls/test_gui.h"

namespace {

using testpixels::At;
using testpixels::Filled;
using testpixels::Mask;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 10, 20);

class DCTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartDrawing(); }
};

// Each direction is drawn both ways, because leaving out the end point makes a line from (0,0) to
// (4,0) differ from its reverse. Equal points draw nothing.
TEST_F(DCTest, LinesStopBeforeTheirEndPoint) {
  struct Case {
    POINT from, to;
    std::vector<std::string> expected;
  } cases[] = {
      {{0, 0}, {4, 0}, {"####.", ".....", ".....", "....."}},
      {{4, 0}, {0, 0}, {".####", ".....", ".....", "....."}},
      {{2, 0}, {2, 3}, {"..#..", "..#..", "..#..", "....."}},
      {{2, 3}, {2, 0}, {".....", "..#..", "..#..", "..#.."}},
      {{0, 0}, {3, 3}, {"#....", ".#...", "..#..", "....."}},
      {{1, 1}, {1, 1}, {".....", ".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    // A fresh picture for each case keeps earlier lines out of the mask.
    PixelImage image = Filled(5, 4, kWhite);
    CDC dc(&image, FontDescription{});
    CPen pen(PS_SOLID, 0, kInk);
    dc.SelectObject(&pen);
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    EXPECT_EQ(Mask(image, kInk), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  }
}

TEST_F(DCTest, LineToContinuesFromTheLastPointAndNullPenDrawsNothing) {
  PixelImage image = Filled(4, 3, kWhite);
  CDC dc(&image, FontDescription{});
  CPen pen(PS_SOLID, 0, kInk);
  CPen none(PS_NULL, 0, kInk);
  dc.SelectObject(&pen);
  dc.MoveTo(0, 0);
  dc.LineTo(3, 0);
  // The first line left out (3,0), and this one starts there, so the corner is drawn exactly once.
  // Its own end, (3,3), lies below the 3-row picture.
  dc.LineTo(3, 3);
  dc.SelectObject(&none);
  // Were this drawn, it would start at (3,3), outside the picture, so the mask alone cannot tell
  // the null pen from a clipped line.
  dc.LineTo(0, 3);
  EXPECT_EQ(Mask(image, kInk), (std::vector<std::string>{"####", "...#", "...#"}));
}

TEST_F(DCTest, RoundRectOutlineExcludesRightAndBottomAndCutsCorners) {
  const std::vector<std::string> outline{
      ".########...",  //
      "#........#..",  //
      "#........#..",  //
      "#........#..",  //
      "#........#..",  //
      "#........#..",  //
      "#........#..",  //
      ".########...",  //
      "............",
  };
  PixelImage image = Filled(12, 9, kWhite);
  CDC dc(&image, FontDescription{});
  CPen pen(PS_SOLID, 0, kInk);
  CBrush hollow(LOGBRUSH{BS_NULL, 0});
  dc.SelectObject(&pen);
  dc.SelectObject(&hollow);
  // The last column is 9 and the last row 7. A 5 x 5 ellipse takes only the single corner pixel
  // away at each corner.
  dc.RoundRect({0, 0, 10, 8}, POINT{5, 5});
  EXPECT_EQ(Mask(image, kInk), outline);
  EXPECT_EQ(At(image, 4, 4), kWhite);  // hollow inside

  constexpr COLORREF kFill = RGB(1, 2, 3);
  CBrush solid(kFill);
  dc.SelectObject(&solid);
  // Drawn over the first outline, which must come out unchanged: the fill covers columns 1 to 8 of
  // rows 1 to 6 and does not touch the outline.
  dc.RoundRect({0, 0, 10, 8}, POINT{5, 5});
  EXPECT_EQ(Mask(image, kInk), outline);
  EXPECT_EQ(Mask(image, kFill), (std::vector<std::string>{
                                    "............", ".########...", ".########...", ".########...",
                                    ".########...", ".########...", ".########...", "............",
                                    "............"}));
}

TEST_F(DCTest, FillSolidRectIsExclusiveAndIgnoresEmptyRectangles) {
  PixelImage image = Filled(4, 3, kWhite);
  CDC dc(&image, FontDescription{});
  dc.FillSolidRect({1, 0, 3, 2}, kInk);
  // Black appears nowhere else in this picture, so a single black pixel would show that an empty
  // rectangle was painted.
  dc.FillSolidRect({3, 0, 2, 3}, RGB(0, 0, 0));  // right left of left
  dc.FillSolidRect({0, 2, 4, 2}, RGB(0, 0, 0));  // no rows
  EXPECT_EQ(Mask(image, kInk), (std::vector<std::string>{".##.", ".##.", "...."}));
  EXPECT_EQ(Mask(image, RGB(0, 0, 0)), (std::vector<std::string>{"....", "....", "...."}));
}

TEST_F(DCTest, BitBltCopiesPixelForPixelOnlyWhatTheSourceHas) {
  CDC source;
  // Has to come before SelectObject, which refuses a bitmap while the context holds none.
  source.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.image() = Filled(2, 2, kInk);
  // The odd pixel in the far corner shows that the copy is neither mirrored nor shifted: source
  // (1,1) must land on (2,2).
  bitmap.image().Set(1, 1, RGB(9, 9, 9));
  source.SelectObject(&bitmap);

  PixelImage image = Filled(5, 4, kWhite);
  CDC dc(&image, FontDescription{});
  ASSERT_TRUE(dc.BitBlt(1, 1, 2, 3, &source, 0, 0, SRCCOPY));  // one row more than the bitmap
  EXPECT_EQ(Mask(image, kInk), (std::vector<std::string>{".....", ".##..", ".#...", "....."}));
  EXPECT_EQ(At(image, 2, 2), RGB(9, 9, 9));
  // The third requested row has no source pixels, so the target keeps its colour there.
  EXPECT_EQ(At(image, 1, 3), kWhite);
}

TEST_F(DCTest, StretchBltTakesTheNearestSourcePixelOfEachTargetCentre) {
  CDC source;
  source.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.image() = PixelImage(1, 4);
  // Each row's grey level is ten times its number, so a target pixel tells which source row it
  // came from.
  for (int y = 0; y < 4; ++y) bitmap.image().Set(0, y, RGB(10 * y, 10 * y, 10 * y));
  source.SelectObject(&bitmap);

  PixelImage image = Filled(2, 3, kWhite);
  CDC dc(&image, FontDescription{});
  ASSERT_TRUE(dc.StretchBlt(0, 0, 2, 3, &source, 0, 0, 1, 4, SRCCOPY));
  // Centres 0.5, 1.5, 2.5 of 3 rows fall on source rows 0, 2, 3 of 4; both columns repeat column 0.
  for (int x = 0; x < 2; ++x) {
    EXPECT_EQ(At(image, x, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(image, x, 1), RGB(20, 20, 20));
    EXPECT_EQ(At(image, x, 2), RGB(30, 30, 30));
  }
}

TEST_F(DCTest, RestoreDCBringsBackPenColoursAndClip) {
  PixelImage image = Filled(4, 1, kWhite);
  CDC dc(&image, FontDescription{});
  CPen pen(PS_SOLID, 0, kInk);
  CPen other(PS_SOLID, 0, RGB(0, 0, 0));
  dc.SelectObject(&pen);
  // At this point the state holds the ink pen, the default black text and no clip.
  int saved = dc.SaveDC();
  dc.SelectObject(&other);
  dc.SetTextColor(RGB(1, 1, 1));
  CRgn clip({0, 0, 1, 1});
  dc.SelectClipRgn(&clip);
  // The clip lets only the first of the four pixels through.
  dc.FillSolidRect({0, 0, 4, 1}, RGB(0, 0, 255));
  EXPECT_TRUE(dc.RestoreDC(saved));
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
  dc.MoveTo(1, 0);
  // Ink in columns 1 to 3 proves two things at once: the old pen is back and the one-pixel clip is
  // gone.
  dc.LineTo(4, 0);
  EXPECT_EQ(Mask(image, kInk), (std::vector<std::string>{".###"}));
  EXPECT_EQ(At(image, 0, 0), RGB(0, 0, 255));
  // Restoring level 1 emptied the stack, so -1 works out to 0 + 1 - 1 = 0, below the first level.
  EXPECT_FALSE(dc.RestoreDC(-1));  // nothing left to restore
}

TEST_F(DCTest, OpaqueTextFillsItsCellTransparentTextDoesNot) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    PixelImage image = Filled(60, 30, kWhite);
    CDC dc(&image, FontDescription{});
    dc.SetBkColor(kInk);
    dc.SetBkMode(mode);
    SIZE extent = dc.GetTextExtent(L"确定");
    // An empty extent would give no cell to fill, and the opaque case could not be checked.
    ASSERT_GT(extent.cx, 0);
    ASSERT_GT(extent.cy, 0);
    dc.TextOut(2, 3, L"确定");
    // (2,3) is the top left pixel of the text's cell: ink-coloured background in opaque mode, not
    // ink in transparent mode.
    EXPECT_EQ(At(image, 2, 3) == kInk, mode == OPAQUE);
    EXPECT_EQ(At(image, 1, 3), kWhite);
  }
}

TEST_F(DCTest, MadeObjectsAreCountedUntilDeleted) {
  // Counts are compared with this starting value, so objects already alive do not matter.
  int before = CGdiObject::LiveCount();
  {
    CPen pen(PS_SOLID, 0, kInk);
    CBrush brush(kInk);
    CRgn region({0, 0, 1, 1});
    EXPECT_EQ(CGdiObject::LiveCount(), before + 3);
    // Stock brushes are left out of the count, even when this call is the one that creates the
    // brush.
    CBrush::StockNull();
    EXPECT_EQ(CGdiObject::LiveCount(), before + 3);
  }
  // The three objects left their scope, and their destructors brought the count back.
  EXPECT_EQ(CGdiObject::LiveCount(), before);
}

}  // namespace
