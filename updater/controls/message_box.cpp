/*
 * Routes messages through one replaceable handler, which is created on first use with the
 * backend's message box.
 */
#include "controls/message_box.h"

#include <utility>

#include "controls/window_backend.h"

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler = backend::ShowMessageBox;
  return handler;
}

}  // namespace

void AfxMessageBox(const std::wstring& text) { Handler()(text); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return std::exchange(Handler(), std::move(handler)); }
