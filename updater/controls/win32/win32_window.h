// A platform window on a window of the Win32 dialog manager.
#pragma once

#include <memory>

#include "controls/platform_window.h"
#include "controls/win32/native_window.h"

namespace win32backend {

class Win32Window : public PlatformWindow {
 public:
  // A null window (one that could not be made) does not exist.
  explicit Win32Window(std::unique_ptr<NativeWindow> native) : native_(std::move(native)) {}

  bool Exists() const override { return native_ && native_->Exists(); }
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetEnabled(bool enabled) override;
  void Invalidate() override;
  SIZE ClientSize() const override;
  void Place(const RECT& rect) override;
  void SetShape(const RECT* rect) override;
  POINT ScreenOrigin() const override;
  void TrackMouseLeave() override;
  void StyleChanged(std::uint32_t style) override;
  RECT MapDialogRect(int x, int y, int cx, int cy) const override;
  int RunModal() override;
  void EndModal(int result) override;
  void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
  void Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

  NativeHandle handle() const { return Exists() ? native_->handle() : nullptr; }
  const NativeWindow* native() const { return Exists() ? native_.get() : nullptr; }

 private:
  std::unique_ptr<NativeWindow> native_;
};

// The HWND of a window made by this backend; null for none. For tests that
// drive the windows.
NativeHandle HandleOf(const PlatformWindow* window);

}  // namespace win32backend
