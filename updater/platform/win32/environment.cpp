/*
 * Reads an environment variable in two calls, one for the size and one for the value.
 */
#include "platform/environment.h"

#include <windows.h>

#include "platform/text_convert.h"

namespace platform {

std::optional<std::wstring> EnvironmentValue(const char* name) {
  const std::wstring wideName = Utf8ToWide(name);
  // An old error code must not make a zero size look like an unset variable.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;  // it changed between the two calls
  value.resize(length);
  return value;
}

}  // namespace platform
