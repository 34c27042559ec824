// The widget of a dialog: a frameless window whose painting, Esc, close and
// showing go to the dialog object.
#pragma once

#include <QDialog>

#include "controls/window_events.h"

namespace qtbackend {

class DialogWidget : public QDialog {
 public:
  explicit DialogWidget(WindowEvents& events);

  // Esc and the window manager's close come here.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  WindowEvents& events_;
};

}  // namespace qtbackend
