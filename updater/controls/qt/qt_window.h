// A platform window on a Qt widget. The widget may go first (with its
// parent); the object then reports that the window no longer exists.
#pragma once

#include <QPointer>
#include <QWidget>

#include "controls/platform_window.h"
#include "controls/window_events.h"
#include "resources/dialog_template.h"

namespace qtbackend {

class QtWindow : public PlatformWindow {
 public:
  QtWindow(QWidget* widget, WindowEvents& events) : widget_(widget), events_(events) {}
  // A dialog's window, with the base units of its template font.
  QtWindow(QWidget* widget, WindowEvents& events, DialogBaseUnits units)
      : widget_(widget), events_(events), units_(units) {}
  ~QtWindow() override;

  bool Exists() const override { return !widget_.isNull(); }
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetEnabled(bool enabled) override;
  void Invalidate() override;
  SIZE ClientSize() const override;
  void Place(const RECT& rect) override;
  void SetShape(const RECT* rect) override;
  POINT ScreenOrigin() const override;
  void TrackMouseLeave() override;
  // A widget asks DrawsItself whenever it paints.
  void StyleChanged(std::uint32_t) override {}
  RECT MapDialogRect(int x, int y, int cx, int cy) const override;
  int RunModal() override;
  void EndModal(int result) override;
  void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
  void Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

  QWidget* widget() const { return widget_.data(); }

 private:
  QPointer<QWidget> widget_;
  WindowEvents& events_;
  DialogBaseUnits units_{};
};

// The widget of a window made by this backend; null for none. For tests that
// drive the widgets.
QWidget* WidgetOf(const PlatformWindow* window);

}  // namespace qtbackend
