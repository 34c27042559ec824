/*
 * Converts between Unix seconds, FileTime units and calendar fields. The calendar conversions go
 * through a count of days since 1970 and use integer arithmetic alone, with no time zone;
 * LocalToUtc and UtcToLocal shift by the present offset, and only LocalCalendarToUnixSeconds asks
 * the C runtime about a given date. FileTime is unsigned, so the sums that may fall below 1601 are
 * done or checked in signed numbers first.
 */
#include "platform/file_time.h"

#include <chrono>
#include <ctime>

namespace platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that a leap day comes last: 2000-02-29 belongs to 1999 here.
  y -= m <= 2;
  // Division rounds towards zero, so negative years are moved down first: -1 gives era -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The fraction gives the days before a month counted from March: for April, (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. The era's last day, 146096, becomes 145999 and
  // gives year 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // 10 and 11 are January and February, which belong to the next calendar year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

FileTime UnixSecondsToFileTime(std::int64_t seconds) {
  // A negative sum would wrap to a huge time in the cast below.
  if (seconds < -kUnixEpochSeconds) return 0;
  return static_cast<FileTime>(seconds + kUnixEpochSeconds) * kFileTimePerSecond;
}

CalendarTime FileTimeToCalendar(FileTime time) {
  std::int64_t seconds = static_cast<std::int64_t>(time / kFileTimePerSecond) - kUnixEpochSeconds;
  // Rounds down, so that the rest is never negative: -1 second is day -1 with 86399 seconds left,
  // 23:59:59 on 1969-12-31.
  std::int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
  std::int64_t rest = seconds - days * kSecondsPerDay;
  CalendarTime c;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

bool CalendarToFileTime(const CalendarTime& c, FileTime& time) {
  // The month is checked before DaysInMonth uses it as an index. On a refusal `time` keeps its
  // value.
  if (c.year < 1601 || c.year > 30827 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
      c.minute > 59 || c.second < 0 || c.second > 59)
    return false;
  std::int64_t seconds = DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) *
                             kSecondsPerDay +
                         c.hour * 3600 + c.minute * 60 + c.second;
  time = UnixSecondsToFileTime(seconds);
  return true;
}

FileTime LocalToUtc(FileTime local) {
  std::int64_t offset = PresentLocalOffsetSeconds() * static_cast<std::int64_t>(kFileTimePerSecond);
  std::int64_t utc = static_cast<std::int64_t>(local) - offset;
  // A time that the shift would put before 1601 becomes 0.
  return utc < 0 ? 0 : static_cast<FileTime>(utc);
}

FileTime UtcToLocal(FileTime utc) {
  std::int64_t offset = PresentLocalOffsetSeconds() * static_cast<std::int64_t>(kFileTimePerSecond);
  std::int64_t local = static_cast<std::int64_t>(utc) + offset;
  return local < 0 ? 0 : static_cast<FileTime>(local);
}

FileTime CurrentUtcTime() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t units = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
  return static_cast<FileTime>(units + kUnixEpochSeconds * static_cast<std::int64_t>(kFileTimePerSecond));
}

std::int64_t LocalCalendarToUnixSeconds(const CalendarTime& c) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0.
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  // 0 states that the fields are standard time; a negative value would let mktime decide.
  tm.tm_isdst = 0;
  // mktime normalizes fields out of range, so 31 April counts as 1 May.
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace platform
