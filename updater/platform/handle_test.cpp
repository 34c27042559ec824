/*
 * Checks that a duplicated handle is a separate descriptor on the same open file, and that bad
 * handles give a File that is not open.
 */
#include "platform/handle.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace platform {
namespace {

TEST(Handle, ADuplicateSharesThePositionAndOutlivesTheOriginal) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path("f"), "abcdef");
  File original = File::Open(dir.WPath("f"), File::Mode::Read);
  ASSERT_TRUE(original.Seek(2));
  File copy = DuplicateHandle(original.handle());
  ASSERT_TRUE(copy.IsOpen());
  EXPECT_NE(copy.handle(), original.handle());
  EXPECT_EQ(copy.Tell(), 2);
  original.Close();
  char buf[4] = {};
  // The shared position is 2, so exactly four of the six bytes remain.
  EXPECT_EQ(copy.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
}

TEST(Handle, ABadHandleGivesNoFile) {
  EXPECT_FALSE(DuplicateHandle(kNoHandle).IsOpen());
  testsupport::Pipe pipe = testsupport::MakePipe();
  const NativeHandle closed = pipe.reader.handle();
  // Only the number is left after this, so fcntl itself must refuse it; kNoHandle is already
  // stopped by the sign check.
  pipe.reader.Close();
  EXPECT_FALSE(DuplicateHandle(closed).IsOpen());
}

}  // namespace
}  // namespace platform
