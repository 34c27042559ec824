// Windows, input and screenshots for the window tests on Windows, in plain
// values (test_screen.h gives them in the controls' types).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/win32/native_types.h"

namespace win32test {

using win32backend::Box;
using win32backend::NativeHandle;

// Runs `step` on this thread's message loop (a modal one too) after `ms` milliseconds.
void After(int ms, std::function<void()> step);
// Lets the windows of this thread paint what is pending.
void PaintPending();
// What the screen shows in `area` (screen coordinates), rows from the top, 0xFFRRGGBB.
std::vector<std::uint32_t> GrabScreenPixels(const Box& area);
// The client area in screen coordinates.
Box ScreenBox(NativeHandle window);
// A child's window rectangle in its parent's client coordinates.
Box ChildBox(NativeHandle child);
NativeHandle Child(NativeHandle dialog, int id);
std::uint32_t Style(NativeHandle window);
std::wstring ClassName(NativeHandle window);
std::wstring Text(NativeHandle window);
bool Visible(NativeHandle window);
// The face, height and weight of the font the dialog manager gave the dialog.
std::wstring DialogFontFace(NativeHandle dialog, int& height, int& weight);
// Left button down and up at (x, y) of the window's client area.
void Click(NativeHandle window, int x, int y);
// A key as the dialog's modal loop gets it from the keyboard.
inline constexpr unsigned kEscape = 0x1B;  // VK_ESCAPE
inline constexpr unsigned kEnter = 0x0D;   // VK_RETURN
void PressKey(NativeHandle dialog, unsigned virtualKey);

}  // namespace win32test
