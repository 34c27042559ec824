// Trying again a file operation that another program holds up for a moment.
#pragma once

#include <windows.h>

#include <functional>

namespace platform {

struct BusyRetry {
  unsigned attempts = 21;  // the first and 20 more: about 2 s in all
  unsigned pauseMs = 100;
  std::function<void(unsigned ms)> pause = [](unsigned ms) { Sleep(ms); };
};

// Virus scanners and indexers open a file right after it is closed. Runs
// `operation` (ERROR_SUCCESS or the error it met) again after a pause while it
// fails with ERROR_SHARING_VIOLATION or ERROR_ACCESS_DENIED, at most
// `retry.attempts` times; gives the last result.
DWORD RetryWhileBusy(const std::function<DWORD()>& operation, const BusyRetry& retry = {});

}  // namespace platform
