// The dialog resources compiled by windres hold the controls' template table:
// the same styles, positions, sizes and texts, in the template font.
#include <gtest/gtest.h>

#include "controls/dialog.h"
#include "controls/dialog_units.h"
#include "controls/gui_application.h"
#include "controls/win32/test_screen.h"
#include "controls/win32/win32_window.h"
#include "resources/resource.h"

namespace {

using namespace win32test;

TEST(DialogResources, DialogManagerMakesTheTemplatesOfTheTable) {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  GuiApplication application(argc, argv);
  struct Case {
    int id;
    int points;
  } cases[] = {{IDD_MSG_DIALOG, 9}, {IDD_INSTALL_DIALOG, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const DialogTemplate* table = FindDialogTemplate(c.id);
    ASSERT_NE(table, nullptr);
    CDialog dialog(c.id);
    ASSERT_TRUE(dialog.Create());
    NativeHandle hwnd = win32backend::HandleOf(dialog.GetSafeHwnd());
    ASSERT_NE(hwnd, nullptr);

    // A pop-up with a font and neither caption, frame nor system menu (the
    // system adds WS_CLIPSIBLINGS and DS_3DLOOK), so the window is its client
    // area, of the template's size in dialog units.
    constexpr std::uint32_t kPopup = 0x80000000, kCaptionFrameMenu = 0x00CC0000, kSetFont = 0x40;
    EXPECT_EQ(Style(hwnd) & (kPopup | kCaptionFrameMenu | kSetFont), kPopup | kSetFont) << std::hex << Style(hwnd);
    RECT size = dialog.GetSafeHwnd()->MapDialogRect(0, 0, table->cx, table->cy);
    EXPECT_EQ(dialog.GetClientRect(), size);
    int height = 0, weight = 0;
    EXPECT_EQ(DialogFontFace(hwnd, height, weight), std::wstring(table->fontFace));
    EXPECT_EQ(height, -MulDiv(c.points, 96, 72));
    EXPECT_EQ(weight, table->weight);

    for (const ControlTemplate& control : table->controls) {
      SCOPED_TRACE(control.id);
      NativeHandle child = Child(hwnd, control.id);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(ClassName(child), control.controlClass == ControlClass::Button ? L"Button" : L"Static");
      EXPECT_EQ(Style(child), control.style) << std::hex << Style(child);
      EXPECT_EQ(ChildRect(child), dialog.GetSafeHwnd()->MapDialogRect(control.x, control.y, control.cx, control.cy));
      EXPECT_EQ(Text(child), std::wstring(control.text));
    }
  }
}

}  // namespace
