#include "controls/my_progress_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>
#include <climits>

#include "controls/dialog.h"
#include "controls/qt/qt_window.h"
#include "controls/qt/test_grab.h"
#include "controls/test_pixels.h"
#include "qt_test_app.h"
#include "resources/resource.h"

namespace {

using testpixels::At;
using testpixels::Filled;
using testpixels::Grab;

// The bar a control `width` wide shows with its fill ending before `fillRight`
// (2 or less: no fill); rows at and below `height` are not checked.
void ExpectBar(const PixelImage& image, int width, int height, int fillRight) {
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

class CMyProgressCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::TestApplication(); }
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

class ProgressHost : public CDialog {
 public:
  ProgressHost() : CDialog(IDD_INSTALL_DIALOG) {}
  CMyProgressCtrl progress;

 protected:
  void DoDataExchange() override { DDX_Control(IDC_PROGRESS, progress); }
};

TEST_F(CMyProgressCtrlTest, OwnerWritesTheNumbersAndAsksForARepaint) {
  ProgressHost host;
  ASSERT_TRUE(host.Create());
  QWidget* window = qtbackend::WidgetOf(host.progress.GetSafeHwnd());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->geometry(), QRect(24, 42, 263, 11));
  EXPECT_EQ(host.progress.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);

  ExpectBar(Grab(window), 263, 11, 0);
  host.progress.range = 100;
  host.progress.position = 50;
  host.progress.InvalidateRect(true);
  ExpectBar(Grab(window), 263, 11, 131);
}

}  // namespace
