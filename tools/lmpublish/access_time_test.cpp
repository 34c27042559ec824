#include "access_time.h"

#include <gtest/gtest.h>

#include "engine/crc_ex.h"
#include "platform/file.h"
#include "platform/file_metadata.h"
#include "platform/thread.h"
#include "test_support.h"

namespace {

platform::FileMetadata Describe(const std::wstring& path) {
  platform::File file = platform::File::Open(path, platform::File::Mode::Read);
  platform::FileMetadata m;
  EXPECT_TRUE(platform::DescribeFile(file, m));
  return m;
}

// Written and settled at once, as a freshly built file is published, or a
// while later; afterwards a further read leaves the access time alone.
TEST(AccessTime, ReadRightAfterTheWriteIsSettled) {
  testsupport::TempDir dir;
  for (int i = 0; i < 8; ++i) {
    const std::wstring path = dir.WPath("f" + std::to_string(i));
    testsupport::WriteFile(dir.Path("f" + std::to_string(i)), i % 2 ? "" : "data");
    if (i % 4 >= 2) platform::SleepMilliseconds(1100);  // also past the moment of the write
    SettleAccessTime(path);
    const platform::FileMetadata settled = Describe(path);
    if (settled.accessTime == settled.modificationTime) GTEST_SKIP() << "access times are not kept here";
    EXPECT_GT(settled.accessTime, settled.modificationTime);
    CRC_Ex().FileCrc(path);
    EXPECT_EQ(Describe(path).accessTime, settled.accessTime);
  }
}

}  // namespace
