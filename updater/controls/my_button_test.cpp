/*
 * Runs the button inside a real Qt dialog to check binding, clicks and hover. ButtonHost binds its
 * button to the template's IDOK control during Create, after which WidgetOf gives the widget that
 * receives the simulated mouse events. Clicks come back as ids in `commands`, and `paints` tells
 * whether a repaint happened. Each test needs the application from SetUp before it makes a window.
 */
#include "controls/my_button.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "controls/qt/qt_window.h"
#include "controls/skin_dialog.h"
#include "qt_test_app.h"
#include "resources/resource.h"

// The button bound in a window of the Qt backend; its drawing is in my_button_draw_test.cpp.
namespace {

class CMyButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::TestApplication(); }
};

// A dialog holding one skinned button in place of "确定", counting its paints and commands.
class ButtonHost : public CSkinDialog {
 public:
  class CountingButton : public CMyButton {
   public:
    void DrawItem(DRAWITEMSTRUCT* item) override {
      ++paints;
      CMyButton::DrawItem(item);
    }
    int paints = 0;
  };

  ButtonHost() : CSkinDialog(IDD_MSG_DIALOG) {}
  // Records the id and does no more, so a click on OK is not passed to the base class.
  void OnCommand(int id) override { commands.push_back(id); }

  CountingButton button;
  std::vector<int> commands;

 protected:
  void DoDataExchange() override { DDX_Control(IDOK, button); }
};

TEST_F(CMyButtonTest, BoundButtonKeepsItsPlaceAndSendsItsIdWhenClicked) {
  ButtonHost host;
  ASSERT_TRUE(host.Create());
  QWidget* window = qtbackend::WidgetOf(host.button.GetSafeHwnd());
  ASSERT_NE(window, nullptr);
  // Binding calls MoveWindow with the button's own rectangle, so the template's place must survive
  // it.
  EXPECT_EQ(window->geometry(), QRect(60, 106, 75, 23));
  EXPECT_EQ(host.button.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(host.button.GetWindowText(), L"确定");

  qtbackend::WidgetOf(host.GetSafeHwnd())->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtbackend::WidgetOf(host.GetSafeHwnd())));
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(host.commands, std::vector<int>{IDOK});
}

TEST_F(CMyButtonTest, LeavingTheButtonClearsTheHoverFlagAndRepaints) {
  ButtonHost host;
  ASSERT_TRUE(host.Create());
  qtbackend::WidgetOf(host.GetSafeHwnd())->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtbackend::WidgetOf(host.GetSafeHwnd())));
  QWidget* window = qtbackend::WidgetOf(host.button.GetSafeHwnd());
  // The first paint must be over before repaints are counted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.button.paints > 0; }, 5000));

  EXPECT_EQ(host.button.hoverFlag(), 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // Sent straight to the widget, so the flag has changed by the time sendEvent returns.
  QApplication::sendEvent(window, &move);
  EXPECT_EQ(host.button.hoverFlag(), 1);

  int paints = host.button.paints;
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window, &leave);
  EXPECT_EQ(host.button.hoverFlag(), 0);
  // The leave only invalidates; the paint comes later from the event loop, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return host.button.paints > paints; }, 5000));

  // Without a move first, a leave is not reported.
  paints = host.button.paints;
  // The first leave used up the widget's tracking flag and no move has set it again, so this one
  // does not reach OnMouseLeave.
  QApplication::sendEvent(window, &leave);
  QApplication::processEvents();
  EXPECT_EQ(host.button.paints, paints);
}

}  // namespace
