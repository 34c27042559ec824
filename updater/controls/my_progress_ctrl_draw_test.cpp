#include "controls/my_progress_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "controls/progress_test_pixels.h"
#include "controls/test_gui.h"
#include "controls/test_pixels.h"
#include "resources/resource.h"

namespace {

using testpixels::At;
using testpixels::ExpectBar;
using testpixels::Filled;

class CMyProgressCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartDrawing(); }
};

TEST_F(CMyProgressCtrlTest, BarMatchesPositionAndRange) {
  struct Case {
    int width, height, position, range, fillRight;
  } cases[] = {
      {263, 12, 50, 100, 131},        // 50 * 263 / 100
      {263, 12, 100, 100, 263},       // full: no margin at the right, outline over it
      {263, 12, 103, 100, 263},       // past the range: clipped at the edge
      {263, 12, INT_MAX, 100, 263},   // no overflow
      {263, 10, 50, 100, 131},        // bottom outline row falls outside
      {263, 30, 50, 100, 131},        // the bar stays 12 rows high
      {263, 12, 50, 0, 0},            // range not set: trough only
      {263, 12, 50, -4, 0},
      {263, 12, 1, 100, 2},           // fill right of its left edge: nothing
      {263, 12, -50, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.position << "/" << c.range);
    CMyProgressCtrl bar;
    bar.position = c.position;
    bar.range = c.range;
    PixelImage image = Filled(c.width, c.height, RGB(255, 0, 255));
    CDC dc(&image, FontDescription{});
    DRAWITEMSTRUCT item{IDC_PROGRESS, 0, &dc, {0, 0, c.width, c.height}};
    int objects = CGdiObject::LiveCount();
    bar.DrawItem(&item);
    EXPECT_EQ(CGdiObject::LiveCount(), objects);
    ExpectBar(image, c.width, std::min(c.height, 12), c.fillRight);
    if (c.height > 12) {
      EXPECT_EQ(At(image, 5, 12), RGB(255, 0, 255));
    }
  }
}

}  // namespace
