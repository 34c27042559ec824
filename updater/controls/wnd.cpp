/*
 * Keeps a window object's id, style, text and font here and passes what concerns the screen to the
 * platform window it owns. Create stores the template's values and then has the derived class's
 * MakeWindow build that window. The later calls reach it through GetSafeHwnd; with no live window
 * they do nothing on the platform side, or answer false or an empty rectangle. Reports come back
 * through the event overrides, which do nothing here, except that DrawsItself answers true and
 * MessageArrived hands the message to WindowProc.
 */
#include "controls/wnd.h"

#include <utility>

CWnd::CWnd() = default;

CWnd::~CWnd() = default;

// The pointer alone does not tell: window_ may still hold an object whose window is gone, so
// Exists is asked too.
PlatformWindow* CWnd::GetSafeHwnd() const { return window_ && window_->Exists() ? window_.get() : nullptr; }

void CWnd::Create(PlatformWindow* parentWindow, CWnd* parent, int id, std::uint32_t style, std::wstring text,
                  const FontDescription& font) {
  // Drops the window of an earlier Create first; left to the assignment below, it would live until
  // the new one had been made.
  window_.reset();
  parent_ = parent;
  id_ = id;
  style_ = style;
  text_ = std::move(text);
  font_ = font;
  // Comes last because the derived MakeWindow may read the fields set above. PreSubclassWindow is
  // not called from here.
  window_ = MakeWindow(parentWindow);
}

void CWnd::DestroyPlatformWindow() { window_.reset(); }

void CWnd::SetWindowText(const std::wstring& text) {
  text_ = text;
  InvalidateRect();
}

void CWnd::ShowWindow(int command) {
  // Any command other than SW_HIDE shows the window.
  if (PlatformWindow* window = GetSafeHwnd()) window->SetVisible(command != SW_HIDE);
}

bool CWnd::IsWindowVisible() const {
  PlatformWindow* window = GetSafeHwnd();
  return window != nullptr && window->IsVisible();
}

void CWnd::EnableWindow(bool enable) {
  if (PlatformWindow* window = GetSafeHwnd()) window->SetEnabled(enable);
}

void CWnd::InvalidateRect(bool) {
  if (PlatformWindow* window = GetSafeHwnd()) window->Invalidate();
}

RECT CWnd::GetClientRect() const {
  PlatformWindow* window = GetSafeHwnd();
  if (window == nullptr) return {0, 0, 0, 0};
  SIZE size = window->ClientSize();
  return {0, 0, size.cx, size.cy};
}

void CWnd::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
  // Removal comes first, so a bit named in both ends up set: style 5, remove 1, add 3 gives 4 | 3
  // = 7. The new style is kept even without a window.
  style_ = (style_ & ~remove) | add;
  if (PlatformWindow* window = GetSafeHwnd()) window->StyleChanged(style_);
}

void CWnd::SetWindowRgn(const CRgn* region, bool redraw) {
  PlatformWindow* window = GetSafeHwnd();
  if (window == nullptr) return;
  window->SetShape(region != nullptr ? &region->rect() : nullptr);
  if (redraw) window->Invalidate();
}

void CWnd::MoveWindow(const RECT& rect, bool repaint) {
  PlatformWindow* window = GetSafeHwnd();
  if (window == nullptr) return;
  window->Place(rect);
  if (repaint) window->Invalidate();
}

void CWnd::ClientToScreen(RECT& rect) const {
  PlatformWindow* window = GetSafeHwnd();
  if (window == nullptr) return;
  POINT origin = window->ScreenOrigin();
  // Both corners move by the same origin, so the size stays: with the origin at (100, 50), {10,
  // 10, 30, 20} becomes {110, 60, 130, 70}.
  rect = {rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

void CWnd::ScreenToClient(RECT& rect) const {
  PlatformWindow* window = GetSafeHwnd();
  if (window == nullptr) return;
  POINT origin = window->ScreenOrigin();
  rect = {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
}

void CWnd::SendMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (PlatformWindow* window = GetSafeHwnd()) window->Send(message, wParam, lParam);
}

void CWnd::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (PlatformWindow* window = GetSafeHwnd()) window->Post(message, wParam, lParam);
}

void CWnd::WindowProc(unsigned, std::intptr_t, std::intptr_t) {}

const CBrush* CWnd::OnCtlColor(CDC* dc, CWnd*, unsigned) {
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkColor(kColor3DFace);
  return &CBrush::SysColor3DFace();
}

void CWnd::OnCommand(int) {}

void CWnd::PreSubclassWindow() {}

void CWnd::PaintRequested(Canvas&, unsigned) {}

bool CWnd::DrawsItself() const { return true; }

void CWnd::Clicked() {}

void CWnd::CancelRequested() {}

void CWnd::ShowRequested() {}

void CWnd::MouseMoved() {}

void CWnd::MouseLeft() {}

void CWnd::MessageArrived(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  WindowProc(message, wParam, lParam);
}
