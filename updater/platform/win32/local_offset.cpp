#include <windows.h>

#include "platform/file_time.h"

namespace platform {

// The bias FileTimeToLocalFileTime applies now, to every time it converts.
std::int64_t PresentLocalOffsetSeconds() {
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  const auto value = [](const FILETIME& t) {
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  const std::int64_t units = value(local) - value(utc);
  // Rounded to whole seconds: the two readings may straddle a tick.
  const std::int64_t perSecond = static_cast<std::int64_t>(kFileTimePerSecond);
  return (units + (units >= 0 ? perSecond / 2 : -perSecond / 2)) / perSecond;
}

}  // namespace platform
