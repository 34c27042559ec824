// The widget of a static text.
#pragma once

#include <QWidget>

#include "controls/window_events.h"

namespace qtbackend {

class StaticWidget : public QWidget {
 public:
  StaticWidget(WindowEvents& events, QWidget* parent) : QWidget(parent), events_(events) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WindowEvents& events_;
};

}  // namespace qtbackend
