/*
 * Checks the DOS date conversion in both directions against bit fields packed by hand, then gives
 * the decoder fields that no calendar has. Expected times are built from calendar fields by At, so
 * results are compared as FileTime values.
 */
#include "archive/dos_date_time.h"

#include <gtest/gtest.h>

namespace {

using platform::CalendarTime;
using platform::FileTime;

// A failed conversion is recorded as a test failure but does not stop the running test.
FileTime At(const CalendarTime& c) {
  FileTime t = 0;
  EXPECT_TRUE(platform::CalendarToFileTime(c, t));
  return t;
}

TEST(DosDateTime, RoundTripsAndDropsOddSeconds) {
  struct Case {
    CalendarTime in;
    std::uint16_t date, time;
    CalendarTime out;
  } cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x0021, 0x0000, {1980, 1, 1, 0, 0, 0}},
      {{2021, 6, 15, 13, 45, 31}, static_cast<std::uint16_t>((41 << 9) | (6 << 5) | 15),
       static_cast<std::uint16_t>((13 << 11) | (45 << 5) | 15), {2021, 6, 15, 13, 45, 30}},
      {{2107, 12, 31, 23, 59, 58}, static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
       static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29), {2107, 12, 31, 23, 59, 58}},
      // Outside the DOS range: clamped to its ends.
      {{1975, 5, 5, 5, 5, 5}, 0x0021, 0x0000, {1980, 1, 1, 0, 0, 0}},
      {{2200, 1, 1, 0, 0, 0}, static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
       static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29), {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    // An odd second is lost here: 31 / 2 packs as 15 and comes back as 30.
    DosDateTime dos = FileTimeToDosDateTime(At(c.in));
    EXPECT_EQ(dos.date, c.date) << c.in.year;
    EXPECT_EQ(dos.time, c.time) << c.in.year;
    FileTime back = 0;
    ASSERT_TRUE(DosDateTimeToFileTime(dos, back));
    EXPECT_EQ(back, At(c.out));
  }
}

TEST(DosDateTime, InvalidFieldsAreRefused) {
  // In order: month and day 0, month 1 with day 0, 30 February 1981, hour 24, minute 60, and
  // second 30 * 2 = 60.
  DosDateTime bad[] = {{0x0000, 0}, {0x0020, 0}, {static_cast<std::uint16_t>((1 << 9) | (2 << 5) | 30), 0},
                       {0x0021, static_cast<std::uint16_t>(24 << 11)}, {0x0021, static_cast<std::uint16_t>(60 << 5)},
                       {0x0021, 30}};
  for (DosDateTime dos : bad) {
    FileTime t = 0;
    EXPECT_FALSE(DosDateTimeToFileTime(dos, t)) << dos.date << " " << dos.time;
  }
}

}  // namespace
