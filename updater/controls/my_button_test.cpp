#include "controls/my_button.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <array>

#include "controls/message_box.h"
#include "controls/qt/qt_window.h"
#include "controls/skin_dialog.h"
#include "controls/resource_bitmap.h"
#include "controls/test_pixels.h"
#include "qt_test_app.h"
#include "resources/resource.h"


namespace {

using testpixels::At;
using testpixels::Filled;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kUnpainted = RGB(255, 0, 255);

// Rows of the 26-row middle bitmap that land on the 21 rows of a 50 x 21
// button: nearest neighbour, first and last rows kept.
constexpr std::array<int, 21> kMiddleRows{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25};

FontDescription CrispFont() { return FontDescription{{}, 12, 0, false}; }

PixelImage Draw(CMyButton& button, unsigned state, int width = 50, int height = 21) {
  PixelImage image = Filled(width, height, kUnpainted);
  CDC dc(&image, CrispFont());
  DRAWITEMSTRUCT item{IDOK, state, &dc, {0, 0, width, height}};
  button.DrawItem(&item);
  return image;
}

COLORREF Grey(const PixelImage& bitmap, int x, int y) { return At(bitmap, x, y); }

// Pixels that differ between two pictures, as their bounding box.
QRect Difference(const PixelImage& a, const PixelImage& b, COLORREF* ink = nullptr) {
  QRect box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (At(a, x, y) == At(b, x, y)) continue;
      box |= QRect(x, y, 1, 1);
      if (ink) *ink = At(a, x, y);
    }
  }
  return box;
}

class CMyButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::TestApplication(); }

  PixelImage left_ = LoadResourceBitmap(IDB_BUTTON_LEFT);
  PixelImage middle_ = LoadResourceBitmap(IDB_BUTTON_MIDDLE);
  PixelImage right_ = LoadResourceBitmap(IDB_BUTTON_RIGHT);
};

TEST_F(CMyButtonTest, NormalButtonIsComposedOfCapsAndStretchedMiddle) {
  CMyButton button;
  PixelImage image = Draw(button, 0);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 50; ++x) {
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
      COLORREF expected = x == 0 || y == 0 ? kWhite : At(normal, x - 1, y - 1);
      ASSERT_EQ(At(pressed, x, y), expected) << "x " << x << " y " << y;
    }
  }
}

TEST_F(CMyButtonTest, TextIsCentredAndMovesWithThePress) {
  CMyButton button;
  PixelImage skin = Draw(button, 0), skinPressed = Draw(button, ODS_SELECTED);
  button.SetWindowText(L"确定");
  COLORREF ink = kUnpainted;
  QRect text = Difference(Draw(button, 0), skin, &ink);
  QRect textPressed = Difference(Draw(button, ODS_SELECTED), skinPressed);
  ASSERT_FALSE(text.isEmpty());
  EXPECT_EQ(ink, RGB(0, 0, 0));
  EXPECT_EQ(textPressed, text.translated(1, 1));

  CDC measure(static_cast<PixelImage*>(nullptr), CrispFont());
  SIZE extent = measure.GetTextExtent(L"确定");
  QRect cell(25 - extent.cx / 2, 10 - extent.cy / 2, extent.cx, extent.cy);
  EXPECT_TRUE(cell.contains(text)) << "cell " << cell.x() << "," << cell.y() << " text " << text.x() << ","
                                   << text.y() << " " << text.width() << "x" << text.height();
  // Ink on both halves of the cell: the text is centred, not left-aligned.
  EXPECT_LT(text.left(), 25);
  EXPECT_GT(text.right(), 25);

  // Replaced text shows at the next paint.
  PixelImage confirm = Draw(button, 0);
  button.SetWindowText(L"取消");
  EXPECT_NE(Draw(button, 0), confirm);
  button.SetWindowText(L"");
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
      EXPECT_EQ(At(image, x, y), kDisabledText) << "x " << x << " y " << y;
    }
  }
  EXPECT_GT(ink, 10);
}

TEST_F(CMyButtonTest, MissingLeftCapIsReportedAndPaintingGoesOn) {
  std::vector<std::wstring> shown;
  MessageBoxHandler previous = SetMessageBoxHandler([&](const std::wstring& text) { shown.push_back(text); });
  CMyButton button;
  button.SetBitmapSource([](int id) { return id == IDB_BUTTON_LEFT ? PixelImage() : LoadResourceBitmap(id); });
  PixelImage image = Draw(button, 0);
  SetMessageBoxHandler(previous);

  EXPECT_EQ(shown, std::vector<std::wstring>{L"Load Bitmap failed And errorID = 1814"});
  EXPECT_EQ(At(image, 0, 5), kWhite);
  EXPECT_EQ(At(image, 1, 5), kWhite);
  EXPECT_EQ(At(image, 2, 0), Grey(middle_, 0, 0));
  EXPECT_EQ(At(image, 49, 0), Grey(right_, 1, 0));
}

TEST_F(CMyButtonTest, PaintingReleasesEverythingItMakes) {
  CMyButton button;
  button.SetWindowText(L"确定");
  int objects = CGdiObject::LiveCount();
  Draw(button, 0);
  Draw(button, ODS_SELECTED | ODS_DISABLED);
  EXPECT_EQ(CGdiObject::LiveCount(), objects);
}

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
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.button.paints > 0; }, 5000));

  EXPECT_EQ(host.button.hoverFlag(), 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  EXPECT_EQ(host.button.hoverFlag(), 1);

  int paints = host.button.paints;
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window, &leave);
  EXPECT_EQ(host.button.hoverFlag(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return host.button.paints > paints; }, 5000));

  // Without a move first, a leave is not reported.
  paints = host.button.paints;
  QApplication::sendEvent(window, &leave);
  QApplication::processEvents();
  EXPECT_EQ(host.button.paints, paints);
}

}  // namespace
