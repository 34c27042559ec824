// The widget of a CStatic.
#pragma once

#include <QWidget>

class CStatic;

// Holds its owner by reference, so the CStatic must outlive the widget's last paint event.
class StaticWindow : public QWidget {
 public:
  StaticWindow(CStatic& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CStatic& owner_;
};
