// The widget of a CDialog: a frameless window whose painting, Esc and close
// go to the dialog object.
#pragma once

#include <QDialog>

class CDialog;

class DialogWindow : public QDialog {
 public:
  explicit DialogWindow(CDialog& owner);

  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  CDialog& owner_;
};
