// What a platform window reports to the object it stands for, always on the
// window's thread.
#pragma once

#include <cstdint>

class Canvas;

class WindowEvents {
 public:
  // The client area must be painted; `itemState` holds a button's ODS_ flags.
  virtual void PaintRequested(Canvas& canvas, unsigned itemState) = 0;
  // False: the platform draws the control itself (a standard push button).
  virtual bool DrawsItself() const = 0;
  virtual void Clicked() = 0;
  // Esc or the window manager's close.
  virtual void CancelRequested() = 0;
  // The window is about to be shown by the program (not by the window manager).
  virtual void ShowRequested() = 0;
  virtual void MouseMoved() = 0;
  // Only after TrackMouseLeave, once.
  virtual void MouseLeft() = 0;
  // A message sent or posted to the window.
  virtual void MessageArrived(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;

 protected:
  ~WindowEvents() = default;
};
