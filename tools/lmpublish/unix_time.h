// The present as Unix time: release serials and expiries count in it.
#pragma once

#include <chrono>
#include <cstdint>

inline std::int64_t UnixTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
