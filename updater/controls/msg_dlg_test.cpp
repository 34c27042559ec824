/*
 * Runs the prompt against the Qt backend and checks its pixels, its control positions, its drawing
 * objects and its results. Some tests only call Create and grab the window; the modal ones go
 * through RunModal, which queues an action before DoModal blocks. The expected numbers belong to a
 * client area of 318 x 138 pixels.
 */
#include "controls/msg_dlg.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/qt/qt_window.h"
#include "controls/qt/test_grab.h"
#include "controls/test_pixels.h"
#include "qt_test_app.h"
#include "resources/resource.h"

namespace {

using qtbackend::WidgetOf;
using testpixels::At;
using testpixels::Grab;

const std::wstring kPrompt = L"升级服务将关闭下列程序：\n\n  \"Lumora lumora(x32).exe\"";

class CMsgDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::TestApplication(); }

  // Runs the modal loop, doing `action` on the dialog window once the loop runs.
  static int RunModal(CMsgDlg& dialog, std::function<void(QWidget*)> action) {
    // Queued before the loop starts and run by it; by then the dialog is the active modal widget.
    QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
    // Ends a loop the action failed to end, so a fault cannot hang the test.
    QTimer watchdog;
    // The timer is local, so it stops when RunModal returns and cannot end the loop of a later
    // case. Its result, -2, matches neither button.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) window->done(-2);
    });
    watchdog.start(10000);
    return dialog.DoModal();
  }

  static void ClickAt(QWidget* window, QPoint point) {
    // A failed assertion only leaves this function; the modal loop then goes on until the watchdog
    // ends it.
    ASSERT_NE(window, nullptr);
    QWidget* child = window->childAt(point);
    ASSERT_NE(child, nullptr);
    // The click needs the child's coordinates: (97, 117) in the window is (37, 11) in a button
    // placed at (60, 106).
    QTest::mouseClick(child, Qt::LeftButton, {}, child->mapFrom(window, point));
  }
};

// Centres of the two 75 x 23 buttons at (60, 106) and (171, 106): 37 pixels across and 11 down
// from each corner.
constexpr QPoint kOkCentre(97, 117);
constexpr QPoint kCancelCentre(208, 117);

TEST_F(CMsgDlgTest, FramesAndInnerBoxFollowTheClientArea) {
  CMsgDlg dialog;
  dialog.SetMessage(L"提示", kPrompt, 1);
  ASSERT_TRUE(dialog.Create());
  PixelImage image = Grab(WidgetOf(dialog.GetSafeHwnd()));
  ASSERT_EQ(image.width(), 318);
  ASSERT_EQ(image.height(), 138);

  auto frame = [&](int x, int y) { return At(image, x, y) == kSkinFrame; };
  for (int x = 0; x < 318; ++x) {
    EXPECT_TRUE(frame(x, 0) && frame(x, 137)) << "x " << x;
  }
  for (int y = 0; y < 138; ++y) {
    EXPECT_TRUE(frame(0, y) && frame(317, y)) << "y " << y;
  }
  // The box is inset by 5 pixels, giving x 5 and 313 and y 28 and 133. The loops exclude 133 and
  // 313, where the lines end.
  for (int y = 28; y < 133; ++y) {
    EXPECT_TRUE(frame(5, y) && frame(313, y)) << "y " << y;
  }
  for (int x = 5; x < 313; ++x) {
    EXPECT_TRUE(frame(x, 28) && frame(x, 133)) << "x " << x;
  }
  // Each line stops before its end point: the inner box's lower right corner stays open.
  EXPECT_EQ(At(image, 313, 133), kSkinBackground);
  // These points hug the lines from both sides: (4, 27) and (314, 134) lie just outside the box,
  // (6, 29) and (312, 132) just inside.
  for (QPoint p : {QPoint(1, 1), QPoint(4, 27), QPoint(314, 134), QPoint(6, 29), QPoint(312, 132), QPoint(3, 20)}) {
    EXPECT_EQ(At(image, p.x(), p.y()), kSkinBackground) << p.x() << "," << p.y();
  }
}

TEST_F(CMsgDlgTest, ControlsSitWhereTheTemplatePutsThem) {
  for (int showCancel : {1, 0}) {
    CMsgDlg dialog;
    dialog.SetMessage(L"提示", kPrompt, showCancel);
    ASSERT_TRUE(dialog.Create());
    QWidget* window = WidgetOf(dialog.GetSafeHwnd());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* ok = window->childAt(kOkCentre);
    ASSERT_NE(ok, nullptr);
    // The template's 40, 65, 50, 14 dialog units in pixels.
    EXPECT_EQ(ok->geometry(), QRect(60, 106, 75, 23));
    QWidget* header = window->childAt(QPoint(20, 15));
    QWidget* body = window->childAt(QPoint(30, 45));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(header->geometry(), QRect(11, 10, 248, 13));
    EXPECT_EQ(body->geometry(), QRect(26, 41, 275, 52));
    QWidget* cancel = window->childAt(kCancelCentre);
    if (showCancel) {
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->geometry(), QRect(171, 106, 75, 23));
    } else {
      // childAt passes over hidden widgets, so null shows that the button was hidden.
      EXPECT_EQ(cancel, nullptr);
    }
    // Static texts are painted on the dialog's grey, with dark text.
    PixelImage picture = Grab(body);
    EXPECT_EQ(At(picture, 0, 0), kSkinBackground);
    bool ink = false;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        COLORREF c = At(picture, x, y);
        // One dark pixel is enough; without this check a control that painted no text would pass.
        ink = ink || qGray(GetRValue(c), GetGValue(c), GetBValue(c)) < 100;
      }
    }
    EXPECT_TRUE(ink);
  }
}

TEST_F(CMsgDlgTest, BackgroundBrushIsMadeOnce) {
  int objects = CGdiObject::LiveCount();
  {
    CMsgDlg dialog;
    dialog.SetMessage(L"提示", kPrompt, 1);
    ASSERT_TRUE(dialog.Create());
    int created = CGdiObject::LiveCount();  // with the buttons' window shapes
    WidgetOf(dialog.GetSafeHwnd())->grab();
    // The first painting adds exactly one lasting object, the background brush; the five further
    // paintings must add none.
    EXPECT_EQ(CGdiObject::LiveCount(), created + 1);
    for (int i = 0; i < 5; ++i) WidgetOf(dialog.GetSafeHwnd())->grab();
    EXPECT_EQ(CGdiObject::LiveCount(), created + 1);
  }
  // Destroying the dialog releases the brush and the button shapes, bringing the count back to its
  // start.
  EXPECT_EQ(CGdiObject::LiveCount(), objects);
}

TEST_F(CMsgDlgTest, ModalLoopTellsWhichWayItEnded) {
  // Both buttons, the keys and closing the window are tried. The rows with showCancel 0 show that
  // Esc and closing still give IDCANCEL when no Cancel button is visible.
  struct Case {
    const char* name;
    int showCancel;
    std::function<void(QWidget*)> action;
    int expected;
  } cases[] = {
      {"OK clicked", 1, [](QWidget* w) { ClickAt(w, kOkCentre); }, IDOK},
      {"Cancel clicked", 1, [](QWidget* w) { ClickAt(w, kCancelCentre); }, IDCANCEL},
      {"Esc", 1, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, IDCANCEL},
      {"Esc, Cancel hidden", 0, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, IDCANCEL},
      {"Enter", 0, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, IDOK},
      {"window closed", 0, [](QWidget* w) { w->close(); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh dialog, so no state carries over from the previous loop.
    CMsgDlg dialog;
    dialog.SetMessage(L"提示", kPrompt, c.showCancel);
    EXPECT_EQ(RunModal(dialog, c.action), c.expected);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);  // the window lives only during the loop
  }
}

}  // namespace
