// A window object: its id, text and style, and, while the window exists, the
// platform window that stands for it. Dialogs make their control windows when
// they bind the objects to template controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/brush.h"
#include "controls/dc.h"
#include "controls/font_description.h"
#include "controls/gdi_types.h"
#include "controls/platform_window.h"
#include "controls/rgn.h"
#include "controls/window_events.h"

class CWnd : public WindowEvents {
 public:
  CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys the window, if it still exists.
  virtual ~CWnd();

  // Null while the window does not exist.
  PlatformWindow* GetSafeHwnd() const;
  int GetDlgCtrlID() const { return id_; }
  CWnd* GetParent() const { return parent_; }

  void SetWindowText(const std::wstring& text);
  const std::wstring& GetWindowText() const { return text_; }
  void ShowWindow(int command);
  bool IsWindowVisible() const;
  void EnableWindow(bool enable);
  // The whole window is repainted at the next chance.
  void InvalidateRect(bool erase = true);

  RECT GetClientRect() const;
  std::uint32_t GetStyle() const { return style_; }
  void ModifyStyle(std::uint32_t remove, std::uint32_t add);
  // The window's shape becomes the region's rectangle; null gives back the whole window.
  void SetWindowRgn(const CRgn* region, bool redraw);
  void MoveWindow(const RECT& rect, bool repaint);
  void ClientToScreen(RECT& rect) const;
  void ScreenToClient(RECT& rect) const;

  // WindowProc handles the message on the window's thread; from another
  // thread the sender waits for it. Nothing happens while the window does
  // not exist.
  void SendMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  // Queued for the window's thread.
  void PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  virtual void WindowProc(unsigned message, std::intptr_t wParam, std::intptr_t lParam);

  // A child asks for the colours of its background. This default gives the
  // system's dialog face.
  virtual const CBrush* OnCtlColor(CDC* dc, CWnd* control, unsigned ctlColor);
  // A child control was used (a button clicked).
  virtual void OnCommand(int id);

 protected:
  friend class CDialog;

  // Makes the platform window of this kind of window.
  virtual std::unique_ptr<PlatformWindow> MakeWindow(PlatformWindow* parent) = 0;
  // Runs once the window exists and is bound to this object.
  virtual void PreSubclassWindow();

  // Takes the template's id, style, text and font, then makes the window.
  void Create(PlatformWindow* parentWindow, CWnd* parent, int id, std::uint32_t style, std::wstring text,
              const FontDescription& font);
  void DestroyPlatformWindow();
  const FontDescription& GetFont() const { return font_; }

  // What the platform reports; each default does nothing.
  void PaintRequested(Canvas& canvas, unsigned itemState) override;
  bool DrawsItself() const override;
  void Clicked() override;
  void CancelRequested() override;
  void ShowRequested() override;
  void MouseMoved() override;
  void MouseLeft() override;
  void MessageArrived(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

 private:
  std::unique_ptr<PlatformWindow> window_;
  CWnd* parent_ = nullptr;
  int id_ = 0;
  std::uint32_t style_ = 0;
  std::wstring text_;
  FontDescription font_;
};
