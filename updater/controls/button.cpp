#include "controls/button.h"

#include "controls/button_window.h"
#include "resources/dialog_template.h"

QWidget* CButton::MakeWindow(QWidget* parent) {
  auto* window = new ButtonWindow(*this, parent);
  window->setDefault((GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  window->setFocusPolicy((GetStyle() & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
  return window;
}

void CButton::OnMouseMove() {}

void CButton::OnMouseLeave() {}

void CButton::TrackMouseLeave() {
  if (auto* window = static_cast<ButtonWindow*>(GetSafeHwnd())) window->TrackLeave();
}
