// The calling thread's identity and pauses.
#pragma once

#include <cstdint>

namespace platform {

std::uint32_t CurrentThreadId();
void SleepMilliseconds(unsigned milliseconds);

}  // namespace platform
