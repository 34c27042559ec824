#include <windows.h>

#include <gtest/gtest.h>

#include "platform/single_instance.h"

namespace platform {
namespace {

TEST(NamedMutex, TheFirstHolderKeepsTheName) {
  const std::wstring name = L"LMUPDATE_TEST_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_EQ(AcquireSingleInstance(name), InstanceLock::Acquired);
  // The name now exists for every process, this one included.
  HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(seen, nullptr);
  if (seen) CloseHandle(seen);
  EXPECT_EQ(AcquireSingleInstance(name), InstanceLock::AlreadyExists);
  EXPECT_EQ(AcquireSingleInstance(name + L"_OTHER"), InstanceLock::Acquired);
}

}  // namespace
}  // namespace platform
