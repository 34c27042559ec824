/*
 * Checks in a Qt dialog that the bound progress bar keeps its place, becomes owner-drawn and shows
 * new numbers after InvalidateRect. The host binds the bar during Create; the test then compares
 * the widget's pixels before and after writing the fields.
 */
#include "controls/my_progress_ctrl.h"

#include <gtest/gtest.h>

#include <QTest>

#include "controls/dialog.h"
#include "controls/qt/qt_window.h"
#include "controls/qt/test_grab.h"
#include "controls/progress_test_pixels.h"
#include "qt_test_app.h"
#include "resources/resource.h"

namespace {

using testpixels::ExpectBar;
using testpixels::Grab;

class CMyProgressCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::TestApplication(); }
};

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

  // The control is 11 rows high, so the outline's bottom row lies outside; range is still 0, hence
  // no fill.
  ExpectBar(Grab(window), 263, 11, 0);
  host.progress.range = 100;
  host.progress.position = 50;
  // The fields are plain numbers and trigger no paint of their own.
  host.progress.InvalidateRect(true);
  // 131 is 50 * 263 / 100 in whole numbers.
  ExpectBar(Grab(window), 263, 11, 131);
}

}  // namespace
