/*
 * Checks the calendar arithmetic against known instants in both directions, and the local
 * conversions under zones set through the TZ variable. Each zone test calls tzset after changing
 * the variable, so that the C runtime takes up the new zone before anything is converted.
 */
#include "platform/file_time.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace platform {
namespace {

TEST(FileTime, UnixSecondsAndCalendarAgree) {
  // The cases take in the Unix epoch, the leap day of a century year divisible by 400, two last
  // seconds of a day, and the earliest time, where FileTime is 0.
  struct Case {
    std::int64_t unixSeconds;
    CalendarTime calendar;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0}},
      {2145916799, {2037, 12, 31, 23, 59, 59}},
      {-kUnixEpochSeconds, {1601, 1, 1, 0, 0, 0}},
      {315532800 + 86399, {1980, 1, 1, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    FileTime t = UnixSecondsToFileTime(c.unixSeconds);
    CalendarTime back = FileTimeToCalendar(t);
    EXPECT_EQ(back.year, c.calendar.year) << c.unixSeconds;
    EXPECT_EQ(back.month, c.calendar.month) << c.unixSeconds;
    EXPECT_EQ(back.day, c.calendar.day) << c.unixSeconds;
    EXPECT_EQ(back.hour * 3600 + back.minute * 60 + back.second,
              c.calendar.hour * 3600 + c.calendar.minute * 60 + c.calendar.second);
    FileTime again = 0;
    ASSERT_TRUE(CalendarToFileTime(c.calendar, again));
    EXPECT_EQ(again, t);
  }
}

TEST(FileTime, InvalidCalendarFieldsAreRefused) {
  // 2001 is no leap year, hours end at 23, and 1600 lies before the first year FileTime can hold.
  CalendarTime bad[] = {{2001, 2, 29, 0, 0, 0}, {2000, 13, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0},
                        {2000, 1, 0, 0, 0, 0},  {2000, 1, 1, 24, 0, 0}, {1600, 1, 1, 0, 0, 0}};
  for (const CalendarTime& c : bad) {
    FileTime t = 0;
    EXPECT_FALSE(CalendarToFileTime(c, t)) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(FileTime, LocalConversionsFollowTheZone) {
  // POSIX zone strings give what is added to local time to reach UTC, so -8 means eight hours
  // ahead.
  testsupport::ScopedEnv tz("TZ", "CST-8");
  tzset();
  EXPECT_EQ(PresentLocalOffsetSeconds(), 8 * 3600);
  FileTime utc = UnixSecondsToFileTime(1000000000);
  EXPECT_EQ(UtcToLocal(utc), utc + 8 * 3600 * kFileTimePerSecond);
  EXPECT_EQ(LocalToUtc(UtcToLocal(utc)), utc);
  // 2001-09-09 09:46:40 local at +8 is 01:46:40 UTC.
  EXPECT_EQ(LocalCalendarToUnixSeconds({2001, 9, 9, 9, 46, 40}), 1000000000);
}

TEST(FileTime, DaylightSavingIsTakenAsNotInForce) {
  testsupport::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  tzset();
  // A July date in a zone with summer time: the winter offset still applies.
  EXPECT_EQ(LocalCalendarToUnixSeconds({2020, 7, 1, 12, 0, 0}), 1593604800 - 3600);
}

TEST(FileTime, CurrentTimeIsAfter2020) {
  EXPECT_GT(CurrentUtcTime(), UnixSecondsToFileTime(1577836800));
}

}  // namespace
}  // namespace platform
