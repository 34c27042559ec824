/*
 * Checks that a variable's value is decoded from UTF-8 and that empty and unset give different
 * results.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(EnvironmentValue, SetEmptyAndUnsetAreTold) {
  {
    // The three escaped bytes are the UTF-8 form of U+4E2D, expected below as one wide character.
    testsupport::ScopedEnv env("LMU_ENV_TEST", "/tmp/ca b\xe4\xb8\xad.pem");
    EXPECT_EQ(platform::EnvironmentValue("LMU_ENV_TEST"), std::wstring(L"/tmp/ca b\u4e2d.pem"));
  }
#ifndef _WIN32  // Windows has no empty variables: setting one to "" removes it
  {
    testsupport::ScopedEnv env("LMU_ENV_TEST", "");
    EXPECT_EQ(platform::EnvironmentValue("LMU_ENV_TEST"), std::wstring());
  }
#endif
  testsupport::ScopedEnv env("LMU_ENV_TEST", std::nullopt);
  EXPECT_EQ(platform::EnvironmentValue("LMU_ENV_TEST"), std::nullopt);
}

}  // namespace
