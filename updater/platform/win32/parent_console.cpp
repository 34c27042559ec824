#include "platform/parent_console.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void UseParentConsole() {
  // A redirected standard error (a pipe, a file) is kept.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
}

}  // namespace platform
