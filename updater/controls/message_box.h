// The application's message box with an OK button. Tests put their own
// handler in place to see what would have been shown.
#pragma once

#include <functional>
#include <string>

using MessageBoxHandler = std::function<void(const std::wstring& text)>;

void AfxMessageBox(const std::wstring& text);
// Returns the handler that was in place.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
