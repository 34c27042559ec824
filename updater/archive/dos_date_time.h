// MS-DOS date and time as ZIP records carry them: local time, two-second steps,
// years 1980 to 2107.
#pragma once

#include <cstdint>

#include "platform/file_time.h"

struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// False when the fields are no valid date and time.
bool DosDateTimeToFileTime(DosDateTime dos, platform::FileTime& localTime);
// Times before 1980 give 1980-01-01 00:00, times after 2107 the last DOS second.
DosDateTime FileTimeToDosDateTime(platform::FileTime localTime);
