/*
 * Forwards the platform window's calls to a NativeWindow and converts between the controls' RECT,
 * SIZE and POINT and the plain Box of the native half. Each call first asks Exists, which is false
 * both for a window that could not be made and for one already destroyed. Such calls then do
 * nothing or return zeros, false, null or -1, so callers need no check of their own.
 */
#include "controls/win32/win32_window.h"

#include "controls/win32/box_conversion.h"
#include "resources/dialog_template.h"

namespace win32backend {

void Win32Window::SetVisible(bool visible) {
  if (Exists()) native_->SetVisible(visible);
}

bool Win32Window::IsVisible() const { return Exists() && native_->IsVisible(); }

void Win32Window::SetEnabled(bool enabled) {
  if (Exists()) native_->SetEnabled(enabled);
}

void Win32Window::Invalidate() {
  if (Exists()) native_->Invalidate();
}

SIZE Win32Window::ClientSize() const {
  if (!Exists()) return {0, 0};
  Box client = native_->ClientBox();
  // The client area starts at (0, 0), so right and bottom are its width and height.
  return {client.right, client.bottom};
}

void Win32Window::Place(const RECT& rect) {
  if (Exists()) native_->Place(ToBox(rect));
}

void Win32Window::SetShape(const RECT* rect) {
  if (!Exists()) return;
  // A local copy is enough, as the native side builds its region during the call. A null `rect`
  // stays null, which removes the shape.
  Box shape{};
  if (rect != nullptr) shape = ToBox(*rect);
  native_->SetShape(rect != nullptr ? &shape : nullptr);
}

POINT Win32Window::ScreenOrigin() const {
  if (!Exists()) return {0, 0};
  Box screen = native_->ScreenBox();
  return {screen.left, screen.top};
}

void Win32Window::TrackMouseLeave() {
  if (Exists()) native_->TrackMouseLeave();
}

void Win32Window::StyleChanged(std::uint32_t style) {
  // Only the button type reaches the real window; changes to other style bits are not applied to
  // it.
  if (Exists()) native_->SetButtonType(style & BS_TYPEMASK);
}

RECT Win32Window::MapDialogRect(int x, int y, int cx, int cy) const {
  return Exists() ? ToRect(native_->MapDialogUnits(x, y, cx, cy)) : RECT{0, 0, 0, 0};
}

int Win32Window::RunModal() { return Exists() ? native_->RunModal() : -1; }

void Win32Window::EndModal(int result) {
  if (Exists()) native_->EndModal(result);
}

void Win32Window::Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (Exists()) native_->Send(message, wParam, lParam);
}

void Win32Window::Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (Exists()) native_->Post(message, wParam, lParam);
}

NativeHandle HandleOf(const PlatformWindow* window) {
  // The cast gives null for a null pointer and for a window of another backend alike.
  auto* win32 = dynamic_cast<const Win32Window*>(window);
  return win32 != nullptr ? win32->handle() : nullptr;
}

}  // namespace win32backend
