// The prompt and the progress window as real Win32 dialogs on the display
// Wine draws on: screenshots with the pixels the skin fixes, clicks and Esc.
// Text pixels depend on the fonts Wine finds and are not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "controls/gui_application.h"
#include "controls/msg_dlg.h"
#include "controls/my_button.h"
#include "controls/my_progress_ctrl.h"
#include "controls/skin_dialog.h"
#include "controls/static_text.h"
#include "controls/test_pixels.h"
#include "controls/win32/test_screen.h"
#include "controls/win32/win32_window.h"
#include "resources/resource.h"

namespace {

using namespace win32test;
using testpixels::At;

COLORREF Grey(int level) { return RGB(level, level, level); }

// The statics make one application on the first call, shared by the tests, and keep its arguments
// alive as long as it.
void StartGui() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static GuiApplication application(argc, argv);
}

// The one-pixel frame on the inner edge of the client area, the grey inside.
void ExpectFrameAndBackground(const PixelImage& shot) {
  // Checks the four corners and the middle of each edge, then the pixel diagonally inside two
  // opposite corners, which shows that the frame is one pixel thick.
  int w = shot.width(), h = shot.height();
  for (POINT p : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}, POINT{w / 2, 0},
                  POINT{w / 2, h - 1}, POINT{0, h / 2}, POINT{w - 1, h / 2}}) {
    EXPECT_EQ(At(shot, p.x, p.y), kSkinFrame) << p.x << "," << p.y;
  }
  EXPECT_EQ(At(shot, 1, 1), kSkinBackground);
  EXPECT_EQ(At(shot, w - 2, h - 2), kSkinBackground);
}

// The skin of an unpressed button at `rc` of the shot: caps row for row, the
// middle column stretched to the button's height (left of the text).
void ExpectButtonSkin(const PixelImage& shot, const RECT& rc) {
  int h = rc.Height();
  ASSERT_GT(h, 0);
  // The skin table has 26 rows of five greys: columns 0 and 1 are the left cap, 2 the middle, 3
  // and 4 the right cap. Caps are not stretched, so a taller button is compared over its first 26
  // rows only.
  for (int y = 0; y < std::min(h, 26); ++y) {
    EXPECT_EQ(At(shot, rc.left, rc.top + y), Grey(testpixels::kSkinGreys[y][0])) << "left cap, row " << y;
    EXPECT_EQ(At(shot, rc.left + 1, rc.top + y), Grey(testpixels::kSkinGreys[y][1])) << "left cap, row " << y;
    EXPECT_EQ(At(shot, rc.right - 2, rc.top + y), Grey(testpixels::kSkinGreys[y][3])) << "right cap, row " << y;
    EXPECT_EQ(At(shot, rc.right - 1, rc.top + y), Grey(testpixels::kSkinGreys[y][4])) << "right cap, row " << y;
  }
  for (int y = 0; y < h; ++y) {
    // Takes the skin row under the centre of each pixel row. At h = 13, y = 0 gives 26 / 26 = 1
    // and y = 12 gives 650 / 26 = 25; the result stays below 26 for any height.
    int row = (2 * y + 1) * 26 / (2 * h);
    EXPECT_EQ(At(shot, rc.left + 2, rc.top + y), Grey(testpixels::kSkinGreys[row][2])) << "middle, row " << y;
  }
}

// The window as the X server shows it: on a loaded machine that can be a while
// after it was painted (black until then), so the picture is the first that
// is not all black and that the next one repeats (at most about 5 s).
PixelImage ShootClient(NativeHandle window, const std::string& name) {
  PaintPending();
  PixelImage shot = GrabScreen(ScreenRect(window));
  for (int tries = 0; tries < 50; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PixelImage next = GrabScreen(ScreenRect(window));
    const bool shown = std::any_of(next.Bits(), next.Bits() + next.width() * next.height(),
                                   [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0; });
    const bool settled = shown && next == shot;
    shot = std::move(next);
    if (settled) break;
  }
  EXPECT_TRUE(SaveArtifact(shot, name)) << name;
  return shot;
}

// Runs the prompt once per case: a step scheduled beforehand takes the screenshot and then answers
// the dialog, and the pixels are compared after DoModal has returned.
TEST(Win32Prompt, ShowsTheSkinAndAnswersClicksAndEsc) {
  StartGui();
  enum class Action { ClickOk, ClickCancel, Escape, Enter };
  // `expected` is the result of DoModal. Esc must give IDCANCEL even with the cancel button
  // hidden.
  struct Case {
    const char* name;
    int showCancel;
    Action action;
    int expected;
  } cases[] = {
      {"win32_msgdlg.png", 1, Action::ClickOk, IDOK},
      {"win32_msgdlg_cancel.png", 1, Action::ClickCancel, IDCANCEL},
      {"win32_msgdlg_no_cancel.png", 0, Action::Escape, IDCANCEL},
      {"win32_msgdlg_enter.png", 0, Action::Enter, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMsgDlg dialog;
    dialog.SetMessage(L"提示", L"升级服务将关闭下列程序：\n\n  \"Lumora lumora(x32).exe\"", c.showCancel);
    PixelImage shot;
    RECT ok{}, cancel{};
    bool cancelVisible = true;
    // Scheduled first because DoModal does not return until the dialog ends; the step runs inside
    // its loop. A failed ASSERT in here leaves only the step, not the test.
    After(300, [&] {
      NativeHandle hwnd = win32backend::HandleOf(dialog.GetSafeHwnd());
      ASSERT_NE(hwnd, nullptr);
      ok = ChildRect(Child(hwnd, IDOK));
      cancel = ChildRect(Child(hwnd, IDCANCEL));
      cancelVisible = Visible(Child(hwnd, IDCANCEL));
      // The picture comes before the input, since the input closes the dialog.
      shot = ShootClient(hwnd, c.name);
      // Keys go to the dialog, whose loop translates them, while clicks go to the button itself in
      // its own client coordinates.
      if (c.action == Action::Escape) PressKey(hwnd, kEscape);
      if (c.action == Action::Enter) PressKey(hwnd, kEnter);
      if (c.action == Action::ClickOk) Click(Child(hwnd, IDOK), 10, 5);
      if (c.action == Action::ClickCancel) Click(Child(hwnd, IDCANCEL), 10, 5);
    });
    After(20000, [&] { dialog.EndDialog(-2); });
    EXPECT_EQ(dialog.DoModal(), c.expected);

    // Catches a step that took no picture before any pixel is looked up.
    ASSERT_FALSE(shot.IsNull());
    ExpectFrameAndBackground(shot);
    // The inner box below the 28-pixel header band.
    int w = shot.width(), h = shot.height();
    // The box has its edges at column 5, row 28, column w - 5 and row h - 5. One point is checked
    // on each edge or corner, then (6, 29) just inside the top left corner.
    EXPECT_EQ(At(shot, 5, 28), kSkinFrame);
    EXPECT_EQ(At(shot, w - 5, h - 5 - 1), kSkinFrame);
    EXPECT_EQ(At(shot, w / 2, 28), kSkinFrame);
    EXPECT_EQ(At(shot, w / 2, h - 5), kSkinFrame);
    EXPECT_EQ(At(shot, 6, 29), kSkinBackground);
    ExpectButtonSkin(shot, ok);
    EXPECT_EQ(cancelVisible, c.showCancel != 0);
    // A hidden button leaves no skin on the screen to compare.
    if (c.showCancel != 0) ExpectButtonSkin(shot, cancel);
  }
}

// The progress window's controls on template 150, driven through the states of a run.
class ProgressWindow : public CSkinDialog {
 public:
  ProgressWindow() : CSkinDialog(IDD_INSTALL_DIALOG) {}
  CStatic mainText;
  CStatic statusText;
  CMyButton button;
  CMyProgressCtrl progress;
  int buttonCommands = 0;

  // The button carries the id IDCANCEL but ends the dialog with IDOK, so a result of IDOK shows
  // that Esc went through this handler and not through a plain cancel. The counter shows how
  // often.
  void OnCommand(int id) override {
    if (id != IDCANCEL) return;
    ++buttonCommands;
    EndDialog(IDOK);
  }

 protected:
  // Connects the members to the template's controls, so the test can change texts and progress
  // through them.
  void DoDataExchange() override {
    DDX_Control(IDC_MAIN_TEXT, mainText);
    DDX_Control(IDC_STATUS_TEXT, statusText);
    DDX_Control(IDCANCEL, button);
    DDX_Control(IDC_PROGRESS, progress);
  }
};

// The bar at `rc` of the shot: outline, trough, and the fill up to `fillRight` (control coordinates).
void ExpectBar(const PixelImage& shot, const RECT& rc, int fillRight) {
  int mid = rc.left + rc.Width() / 2;
  EXPECT_EQ(At(shot, mid, rc.top), kProgressOutline);
  EXPECT_EQ(At(shot, rc.left, rc.top + 5), kProgressOutline);
  EXPECT_EQ(At(shot, rc.left + 1, rc.top + 1), kProgressTrough);
  // Column 0 and the last one are outline and are left out. Column 1 stays trough and the fill
  // runs from 2 up to, not including, `fillRight`: 150 fills columns 2 to 149, and 0 leaves the
  // whole bar empty.
  for (int x = 1; x < rc.Width() - 1; ++x) {
    COLORREF expected = x >= 2 && x < fillRight ? kProgressFill : kProgressTrough;
    EXPECT_EQ(At(shot, rc.left + x, rc.top + 5), expected) << "bar column " << x;
  }
  // In a lower bar this row would lie outside the control.
  if (rc.Height() >= 12) {
    EXPECT_EQ(At(shot, mid, rc.top + 11), kProgressOutline);
  }
}

TEST(Win32ProgressWindow, StatesOfARunAndEscAsTheButton) {
  StartGui();
  // A null text keeps what the state before it left, so the order of the states matters. A range
  // of 0 stands for a run with no progress yet.
  struct State {
    const char* name;
    const wchar_t* headline;
    const wchar_t* status;
    const wchar_t* buttonText;
    int position, range;
  } states[] = {
      {"win32_window_start.png", nullptr, nullptr, nullptr, 0, 0},
      {"win32_window_running.png", nullptr, L"正在下载压缩文件...", nullptr, 3, 6},
      {"win32_window_success.png", L"程序更新完成！", L"", L"确定", 6, 6},
      {"win32_window_failure.png", L"未成功下载更新文件，程序升级失败！", L"", L"确定", 4, 6},
  };
  ProgressWindow window;
  std::vector<PixelImage> shots;
  RECT bar{}, button{}, templateSize{};
  After(300, [&] {
    NativeHandle hwnd = win32backend::HandleOf(window.GetSafeHwnd());
    ASSERT_NE(hwnd, nullptr);
    // The template's size in dialog units, mapped while the dialog exists because the mapping
    // gives zeros without a window.
    templateSize = window.GetSafeHwnd()->MapDialogRect(0, 0, 217, 83);
    bar = ChildRect(Child(hwnd, IDC_PROGRESS));
    button = ChildRect(Child(hwnd, IDCANCEL));
    // All states are shown and photographed in one step; the modal loop gets no turn between them,
    // and ShootClient does the painting.
    for (const State& s : states) {
      if (s.headline) window.mainText.SetWindowText(s.headline);
      if (s.status) window.statusText.SetWindowText(s.status);
      if (s.buttonText) window.button.SetWindowText(s.buttonText);
      window.progress.range = s.range;
      window.progress.position = s.position;
      window.progress.InvalidateRect(true);
      shots.push_back(ShootClient(hwnd, s.name));
    }
    // Only posted here: the key is handled after the step has returned to the modal loop.
    PressKey(hwnd, kEscape);
  });
  After(20000, [&] { window.EndDialog(-2); });
  EXPECT_EQ(window.DoModal(), IDOK);
  // Esc must reach the button's command exactly once.
  EXPECT_EQ(window.buttonCommands, 1);

  // Stops the test if the step ended early, and keeps states[i] within its array.
  ASSERT_EQ(shots.size(), std::size(states));
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(states[i].name);
    const PixelImage& shot = shots[i];
    EXPECT_EQ(shot.width(), templateSize.Width());
    EXPECT_EQ(shot.height(), templateSize.Height());
    ExpectFrameAndBackground(shot);
    ExpectButtonSkin(shot, button);
    // Multiplies before dividing so that the integer division keeps its precision: position 4 of 6
    // on a bar 300 wide gives 200. A range of 0 is kept away from the division and means no fill.
    int fillRight = states[i].range > 0 ? states[i].position * bar.Width() / states[i].range : 0;
    ExpectBar(shot, bar, fillRight);
  }
}

}  // namespace
