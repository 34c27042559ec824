#include "controls/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

void ShowMessageBox(const std::wstring& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdWString(text),
                  QMessageBox::Ok);
  box.exec();
}

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler = ShowMessageBox;
  return handler;
}

}  // namespace

void AfxMessageBox(const std::wstring& text) { Handler()(text); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return std::exchange(Handler(), std::move(handler)); }
