/*
 * Checks the description of a known error number, and that of the last error after a file fails to
 * open.
 */
#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file.h"

namespace {

TEST(ErrorText, NamesTheCauseOfAFailedCall) {
  EXPECT_EQ(platform::ErrorText(ENOENT), L"No such file or directory");
  platform::File missing = platform::File::Open(L"/no/such/folder/file", platform::File::Mode::Read);
  ASSERT_FALSE(missing.IsOpen());
  // Fetched before further checks on the text, since a later call could replace the thread's last
  // error.
  const std::wstring cause = platform::LastErrorText();
#ifdef _WIN32
  // The system's own words, in the installation's language, without its line break.
  ASSERT_FALSE(cause.empty());
  EXPECT_NE(cause.back(), L'\n');
  EXPECT_EQ(cause.find(L"error "), std::wstring::npos) << "no text found for the error";
#else
  EXPECT_EQ(cause, L"No such file or directory");
#endif
}

}  // namespace
