// The widget of a push button.
#pragma once

#include <QPushButton>
#include <cstdint>

#include "controls/window_events.h"

namespace qtbackend {

// Forwards what happens to the widget to a WindowEvents object, which is held by reference and
// must outlive the events.
class ButtonWidget : public QPushButton {
 public:
  ButtonWidget(WindowEvents& events, QWidget* parent, std::uint32_t style);
  void TrackLeave() { trackingLeave_ = true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  WindowEvents& events_;
  // Set by TrackLeave and used up by the next leave, so a request gives one report at most.
  bool trackingLeave_ = false;
};

}  // namespace qtbackend
