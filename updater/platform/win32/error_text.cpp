#include "platform/error_text.h"

#include <windows.h>

#include <cstring>

namespace platform {

std::wstring ErrorText(int error) {
  // The C library's numbers (errno), as the C runtime describes them.
  wchar_t buffer[256];
  if (_wcserror_s(buffer, sizeof buffer / sizeof buffer[0], error) != 0) return L"error " + std::to_wstring(error);
  return buffer;
}

std::wstring LastErrorText() {
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  LocalFree(text);
  // The system's texts end with a line break; the log adds its own.
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
    result.pop_back();
  return result;
}

}  // namespace platform
