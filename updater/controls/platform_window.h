// A window of the windowing platform, made by the backend for one CWnd. The
// object may outlive its window: a parent's end ends its children's windows.
#pragma once

#include <cstdint>

#include "controls/gdi_types.h"

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;  // destroys the window if it still exists

  // False once the window is gone.
  virtual bool Exists() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // The whole window is repainted at the next chance.
  virtual void Invalidate() = 0;
  virtual SIZE ClientSize() const = 0;
  // Position and size in the parent's client coordinates.
  virtual void Place(const RECT& rect) = 0;
  // Null: the whole window shows again.
  virtual void SetShape(const RECT* rect) = 0;
  // The client area's top left on the screen.
  virtual POINT ScreenOrigin() const = 0;
  virtual void TrackMouseLeave() = 0;
  // The object's style bits changed; the backend takes what it needs (a
  // button that becomes owner-drawn).
  virtual void StyleChanged(std::uint32_t style) = 0;

  // Dialogs: dialog units of the template font to pixels of the client area.
  virtual RECT MapDialogRect(int x, int y, int cx, int cy) const = 0;

  // Dialogs: runs the modal loop until EndModal, giving its result.
  virtual int RunModal() = 0;
  virtual void EndModal(int result) = 0;

  // From any thread: handled on the window's thread, the sender waiting.
  virtual void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
  // Queued for the window's thread; returns at once.
  virtual void Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};
