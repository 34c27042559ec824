#include "platform/handle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"

namespace platform {
namespace {

TEST(Handle, ADuplicateSharesThePositionAndOutlivesTheOriginal) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "abcdef");
  File original = File::Open(dir.WPath("f"), File::Mode::Read);
  ASSERT_TRUE(original.Seek(2));
  File copy = DuplicateHandle(original.fd());
  ASSERT_TRUE(copy.IsOpen());
  EXPECT_NE(copy.fd(), original.fd());
  EXPECT_EQ(copy.Tell(), 2);
  original.Close();
  char buf[4] = {};
  EXPECT_EQ(copy.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
}

TEST(Handle, ABadDescriptorGivesNoFile) {
  EXPECT_FALSE(DuplicateHandle(-1).IsOpen());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(DuplicateHandle(fds[0]).IsOpen());
}

}  // namespace
}  // namespace platform
