/*
 * Gives the local zone's present offset in seconds east of UTC, daylight saving included, or 0
 * when the conversion fails.
 */
#include <ctime>

#include "platform/file_time.h"

namespace platform {

std::int64_t PresentLocalOffsetSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace platform
