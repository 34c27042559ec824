/*
 * Hands thread identity and sleeping straight to the Windows calls.
 */
#include "platform/thread.h"

#include <windows.h>

namespace platform {

std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace platform
