#include "access_time.h"

#include "platform/file.h"
#include "platform/file_metadata.h"
#include "platform/thread.h"

namespace {

constexpr int kAttempts = 4;
constexpr unsigned kTickMs = 10;  // longer than a kernel clock tick

}  // namespace

void SettleAccessTime(const std::wstring& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file.IsOpen()) return;
    char byte;
    file.Read(&byte, 1);  // also for an empty file, which the checksum never reads
    platform::FileMetadata m;
    // Only a write of the last moment can share the tick of the read; files
    // of a "noatime" mount keep equal times and cost nothing here.
    if (!platform::DescribeFile(file, m) || m.accessTime != m.modificationTime ||
        platform::CurrentUtcTime() - m.modificationTime > platform::kFileTimePerSecond)
      return;
    platform::SleepMilliseconds(kTickMs);
  }
}
