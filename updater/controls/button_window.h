// The widget of a CButton.
#pragma once

#include <QPushButton>

class CButton;

class ButtonWindow : public QPushButton {
 public:
  ButtonWindow(CButton& owner, QWidget* parent);
  void TrackLeave() { trackingLeave_ = true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Held by reference, so the CButton must outlive its use here.
  CButton& owner_;
  // Set by TrackLeave and cleared by the next leave event.
  bool trackingLeave_ = false;
};
