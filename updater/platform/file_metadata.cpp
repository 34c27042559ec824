/*
 * Reads an open file's metadata with statx and writes its times with futimens, both through the
 * descriptor rather than a path. Timestamps become 100 ns FileTime units on the way in and
 * timespecs on the way out.
 */
#include "platform/file_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

FileTime FromTimestamp(std::int64_t seconds, std::uint32_t nanoseconds) {
  // What is below one unit is dropped: 199 ns count as 1 unit.
  return UnixSecondsToFileTime(seconds) + nanoseconds / 100;
}

timespec ToTimespec(FileTime time) {
  timespec ts{};
  if (time == 0) {
    // UTIME_OMIT has futimens leave this time alone.
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(time / kFileTimePerSecond) - kUnixEpochSeconds);
  // The remainder is in 100 ns units: 1234500 of them are 123450000 ns.
  ts.tv_nsec = static_cast<long>(time % kFileTimePerSecond) * 100;
  return ts;
}

}  // namespace

bool DescribeFile(const File& file, FileMetadata& m) {
  struct statx st{};
  if (!file.IsOpen() ||
      statx(file.handle(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    return false;
  m.isDirectory = S_ISDIR(st.stx_mode);
  m.readOnly = (st.stx_mode & S_IWUSR) == 0;
  m.ownerExecute = (st.stx_mode & S_IXUSR) != 0;
  m.size = st.stx_size;
  m.accessTime = FromTimestamp(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
  m.modificationTime = FromTimestamp(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  // The mask tells whether the file system supplied a birth time.
  m.creationTime = (st.stx_mask & STATX_BTIME) ? FromTimestamp(st.stx_btime.tv_sec, st.stx_btime.tv_nsec)
                                               : m.modificationTime;
  return true;
}

bool SetFileTimes(const File& file, FileTime accessTime, FileTime modificationTime) {
  if (!file.IsOpen()) return false;
  const timespec times[2] = {ToTimespec(accessTime), ToTimespec(modificationTime)};
  return futimens(file.handle(), times) == 0;  // utimensat on the descriptor
}

}  // namespace platform
