// File times as the archive formats know them: 100 ns units since 1601-01-01,
// and the local-time conversions of the C runtime.
#pragma once

#include <cstdint>

namespace platform {

// 100 ns units since 1601-01-01 (UTC, or local time where a name says so).
using FileTime = std::uint64_t;

struct CalendarTime {
  int year = 1601;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

inline constexpr FileTime kFileTimePerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

// Seconds before 1601 are clamped to 1601.
FileTime UnixSecondsToFileTime(std::int64_t seconds);
CalendarTime FileTimeToCalendar(FileTime time);
// Plain arithmetic, no time zone; false for fields out of range.
bool CalendarToFileTime(const CalendarTime& calendar, FileTime& time);

// Local time minus UTC at this moment, in seconds (the present offset is
// applied to every time, whatever its date).
std::int64_t PresentLocalOffsetSeconds();
FileTime LocalToUtc(FileTime local);
FileTime UtcToLocal(FileTime utc);
FileTime CurrentUtcTime();

// Seconds since 1970-01-01 UTC of a local calendar time, daylight saving time
// taken as not in force (mktime with tm_isdst 0).
std::int64_t LocalCalendarToUnixSeconds(const CalendarTime& calendar);

}  // namespace platform
