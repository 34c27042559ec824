/*
 * Drives the windows under test and reads back what they show: delayed steps, posted mouse and key
 * input, window properties and screen pixels. Steps wait in one map keyed by timer id, where After
 * files them and RunStep takes them out. Steps and input take effect only once the thread's
 * message loop runs, so a test schedules its steps before it enters a modal dialog.
 */
#include "controls/win32/test_native.h"

#include <windows.h>

#include <map>

namespace win32test {

namespace {

HWND Hwnd(NativeHandle handle) { return static_cast<HWND>(handle); }

std::map<UINT_PTR, std::function<void()>>& Pending() {
  static std::map<UINT_PTR, std::function<void()>> steps;
  return steps;
}

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat, so this one is stopped before the step, which may pump messages itself and
  // would otherwise see it fire again.
  KillTimer(nullptr, id);
  auto it = Pending().find(id);
  if (it == Pending().end()) return;
  // Taken out of the map before it runs, because the step may call After and change the map.
  std::function<void()> step = std::move(it->second);
  Pending().erase(it);
  step();
}

}  // namespace

void After(int ms, std::function<void()> step) {
  // With no window the system picks the timer id. The callback runs only when a message is
  // dispatched, so filing the step afterwards is early enough; if no timer can be made, the step
  // is dropped.
  UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(ms), RunStep);
  if (id != 0) Pending()[id] = std::move(step);
}

void PaintPending() {
  MSG msg;
  // Runs all 20 rounds, about 400 ms, so paints that become due late are caught too. Only WM_PAINT
  // is taken; posted input and timers stay queued.
  for (int round = 0; round < 20; ++round) {
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(20);
  }
  GdiFlush();
}

std::vector<std::uint32_t> GrabScreenPixels(const Box& area) {
  int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // GetDIBits needs a bitmap that is not selected into a device context.
  SelectObject(memory, previous);
  BITMAPINFO info{};
  // The negative height asks for rows from the top down.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The fourth byte of a 32-bit BI_RGB pixel carries no colour, so it is set to opaque for
  // comparisons.
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

Box ScreenBox(NativeHandle window) {
  RECT client{0, 0, 0, 0};
  GetClientRect(Hwnd(window), &client);
  POINT origin{0, 0};
  ClientToScreen(Hwnd(window), &origin);
  return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

Box ChildBox(NativeHandle child) {
  RECT r{0, 0, 0, 0};
  GetWindowRect(Hwnd(child), &r);
  // Both corners are converted as two points in one call.
  MapWindowPoints(nullptr, GetParent(Hwnd(child)), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

NativeHandle Child(NativeHandle dialog, int id) { return GetDlgItem(Hwnd(dialog), id); }

std::uint32_t Style(NativeHandle window) {
  return static_cast<std::uint32_t>(GetWindowLongPtrW(Hwnd(window), GWL_STYLE));
}

std::wstring ClassName(NativeHandle window) {
  wchar_t name[64] = {};
  GetClassNameW(Hwnd(window), name, 64);
  return name;
}

std::wstring Text(NativeHandle window) {
  wchar_t text[256] = {};
  GetWindowTextW(Hwnd(window), text, 256);
  return text;
}

bool Visible(NativeHandle window) { return IsWindowVisible(Hwnd(window)) != FALSE; }

std::wstring DialogFontFace(NativeHandle dialog, int& height, int& weight) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(Hwnd(dialog), WM_GETFONT, 0, 0));
  LOGFONTW description{};
  // Without a font of its own the dialog gives an empty name, and height and weight keep the
  // caller's values.
  if (font == nullptr || GetObjectW(font, sizeof description, &description) == 0) return L"";
  height = description.lfHeight;
  weight = description.lfWeight;
  return description.lfFaceName;
}

void Click(NativeHandle window, int x, int y) {
  LPARAM at = MAKELPARAM(x, y);
  PostMessageW(Hwnd(window), WM_MOUSEMOVE, 0, at);
  PostMessageW(Hwnd(window), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(Hwnd(window), WM_LBUTTONUP, 0, at);
}

void PressKey(NativeHandle dialog, unsigned virtualKey) {
  // Posted, not sent, because only a queued message passes through IsDialogMessageW. The key-up
  // value has the "was down" and "released" bits set above a repeat count of 1.
  PostMessageW(Hwnd(dialog), WM_KEYDOWN, virtualKey, 0x00000001);
  PostMessageW(Hwnd(dialog), WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

}  // namespace win32test
