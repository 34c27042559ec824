#include "controls/wnd.h"

#include <QRegion>

#include <utility>

CWnd::~CWnd() { delete window_.data(); }

void CWnd::Create(QWidget* parentWindow, CWnd* parent, int id, std::uint32_t style, std::wstring text) {
  delete window_.data();
  parent_ = parent;
  id_ = id;
  style_ = style;
  text_ = std::move(text);
  window_ = MakeWindow(parentWindow);
}

void CWnd::SetWindowText(const std::wstring& text) {
  text_ = text;
  InvalidateRect();
}

void CWnd::ShowWindow(int command) {
  if (window_) window_->setVisible(command != SW_HIDE);
}

bool CWnd::IsWindowVisible() const { return window_ && window_->isVisible(); }

void CWnd::EnableWindow(bool enable) {
  if (window_) window_->setEnabled(enable);
}

void CWnd::InvalidateRect(bool) {
  if (window_) window_->update();
}

RECT CWnd::GetClientRect() const {
  if (!window_) return {0, 0, 0, 0};
  return {0, 0, window_->width(), window_->height()};
}

void CWnd::ModifyStyle(std::uint32_t remove, std::uint32_t add) { style_ = (style_ & ~remove) | add; }

void CWnd::SetWindowRgn(const CRgn* region, bool redraw) {
  if (!window_) return;
  if (region == nullptr) {
    window_->clearMask();
  } else {
    const RECT& r = region->rect();
    window_->setMask(QRegion(r.left, r.top, r.right - r.left, r.bottom - r.top));
  }
  if (redraw) window_->update();
}

void CWnd::MoveWindow(const RECT& rect, bool repaint) {
  if (!window_) return;
  window_->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (repaint) window_->update();
}

void CWnd::ClientToScreen(RECT& rect) const {
  if (!window_) return;
  QPoint origin = window_->mapToGlobal(QPoint(0, 0));
  rect = {rect.left + origin.x(), rect.top + origin.y(), rect.right + origin.x(), rect.bottom + origin.y()};
}

void CWnd::ScreenToClient(RECT& rect) const {
  if (!window_) return;
  QPoint origin = window_->mapToGlobal(QPoint(0, 0));
  rect = {rect.left - origin.x(), rect.top - origin.y(), rect.right - origin.x(), rect.bottom - origin.y()};
}

const CBrush* CWnd::OnCtlColor(CDC* dc, CWnd*, unsigned) {
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkColor(kColor3DFace);
  return &CBrush::SysColor3DFace();
}

void CWnd::OnCommand(int) {}

void CWnd::PreSubclassWindow() {}
