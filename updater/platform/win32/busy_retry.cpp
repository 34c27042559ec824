/*
 * Repeats an operation while its file is busy; no pause follows the last try, and `attempts` of 0
 * still runs it once.
 */
#include "platform/win32/busy_retry.h"

namespace platform {

DWORD RetryWhileBusy(const std::function<DWORD()>& operation, const BusyRetry& retry) {
  DWORD result = operation();
  for (unsigned attempt = 1;
       attempt < retry.attempts && (result == ERROR_SHARING_VIOLATION || result == ERROR_ACCESS_DENIED); ++attempt) {
    retry.pause(retry.pauseMs);
    result = operation();
  }
  return result;
}

}  // namespace platform
