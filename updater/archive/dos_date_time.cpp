/*
 * Packs and unpacks the bit fields of a DOS date and time by way of CalendarTime; impossible
 * fields are caught by CalendarToFileTime, whose result is passed on.
 */
#include "archive/dos_date_time.h"

bool DosDateTimeToFileTime(DosDateTime dos, platform::FileTime& localTime) {
  platform::CalendarTime c;
  c.year = 1980 + (dos.date >> 9);
  c.month = (dos.date >> 5) & 0x0F;
  c.day = dos.date & 0x1F;
  c.hour = dos.time >> 11;
  c.minute = (dos.time >> 5) & 0x3F;
  c.second = (dos.time & 0x1F) * 2;
  return platform::CalendarToFileTime(c, localTime);
}

DosDateTime FileTimeToDosDateTime(platform::FileTime localTime) {
  platform::CalendarTime c = platform::FileTimeToCalendar(localTime);
  // Clamped before packing, since the year has seven bits: 2108 - 1980 = 128 would not fit.
  if (c.year < 1980) c = {1980, 1, 1, 0, 0, 0};
  if (c.year > 2107) c = {2107, 12, 31, 23, 59, 58};
  DosDateTime dos;
  dos.date = static_cast<std::uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
  dos.time = static_cast<std::uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
  return dos;
}
