// A window object: its id, text and style, and, while the window exists, the
// widget that stands for it. Dialogs make their control windows when they
// bind the objects to template controls.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "controls/brush.h"
#include "controls/dc.h"
#include "controls/gdi_types.h"
#include "controls/rgn.h"

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys the window, if it still exists.
  virtual ~CWnd();

  // Null while the window does not exist.
  QWidget* GetSafeHwnd() const { return window_; }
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

  // A child asks for the colours of its background. This default gives the
  // system's dialog face.
  virtual const CBrush* OnCtlColor(CDC* dc, CWnd* control, unsigned ctlColor);
  // A child control was used (a button clicked).
  virtual void OnCommand(int id);

 protected:
  friend class CDialog;

  // Makes the widget of this kind of window.
  virtual QWidget* MakeWindow(QWidget* parent) = 0;
  // Runs once the window exists and is bound to this object.
  virtual void PreSubclassWindow();

  // Takes the template's id, style and text, then makes the window.
  void Create(QWidget* parentWindow, CWnd* parent, int id, std::uint32_t style, std::wstring text);

 private:
  QPointer<QWidget> window_;
  CWnd* parent_ = nullptr;
  int id_ = 0;
  std::uint32_t style_ = 0;
  std::wstring text_;
};
