#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file.h"

namespace {

TEST(ErrorText, NamesTheCauseOfAFailedCall) {
  EXPECT_EQ(platform::ErrorText(ENOENT), L"No such file or directory");
  platform::File missing = platform::File::Open(L"/no/such/folder/file", platform::File::Mode::Read);
  ASSERT_FALSE(missing.IsOpen());
  EXPECT_EQ(platform::LastErrorText(), L"No such file or directory");
}

}  // namespace
