// A window of the Win32 dialog manager, made from the program's dialog
// resources, that reports to the object it stands for. Only this half of the
// backend sees <windows.h>.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/win32/native_types.h"
#include "controls/window_events.h"

namespace win32backend {

class NativeWindow {
 public:
  // The hidden dialog of resource template `templateId`; null when the
  // program has no such template.
  static std::unique_ptr<NativeWindow> Dialog(int templateId, WindowEvents& events);
  // Control `id`, which the dialog manager made with `parent`; null when
  // the template has no such control.
  static std::unique_ptr<NativeWindow> Control(const NativeWindow& parent, int id, WindowEvents& events);
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;
  // A dialog is destroyed with its controls; a control only stops reporting.
  ~NativeWindow();

  NativeHandle handle() const { return hwnd_; }
  bool Exists() const { return hwnd_ != nullptr; }
  void SetVisible(bool visible);
  bool IsVisible() const;
  void SetEnabled(bool enabled);
  void Invalidate();
  Box ClientBox() const;
  void Place(const Box& box);
  void SetShape(const Box* box);
  Box ScreenBox() const;
  void TrackMouseLeave();
  // BS_ type bits of a button; BS_OWNERDRAW makes its owner draw it.
  void SetButtonType(std::uint32_t type);
  // Each of the four numbers scaled on its own, as the dialog manager does.
  Box MapDialogUnits(int x, int y, int cx, int cy) const;
  int RunModal();
  void EndModal(int result);
  void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  void Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam);

 private:
  friend struct NativeWindowProcedures;
  NativeWindow(WindowEvents& events, bool dialog) : events_(events), dialog_(dialog) {}

  NativeHandle hwnd_ = nullptr;
  WindowEvents& events_;
  bool dialog_;
  bool paintsItself_ = false;
  bool trackingLeave_ = false;
  bool modalEnded_ = false;
  int modalResult_ = -1;
};

// Lets `events` paint on the drawing context `dc` (beside the canvas, which
// the other half of the backend makes).
void PaintOnDc(WindowEvents& events, NativeHandle dc, unsigned itemState);

}  // namespace win32backend
