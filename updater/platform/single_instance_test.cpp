/*
 * Checks where the lock file lives and, with forked children as rivals, who gets the lock.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace platform {
namespace {

// The lock is held per open file, so a second holder must be another process.
InstanceLock TryInChild(const std::wstring& name) {
  pid_t pid = fork();
  // The result travels back as the exit status; _exit keeps the child from running the exit
  // handlers it inherited from the test program.
  if (pid == 0) _exit(static_cast<int>(AcquireSingleInstance(name)));
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<InstanceLock>(WEXITSTATUS(status));
}

TEST(SingleInstance, ASecondHolderLearnsThatTheLockExists) {
  testsupport::TempDir runtime;
  testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
  const std::wstring name = L"QUILLON_AUTO_UPDATE_PRODUCTS";
  EXPECT_EQ(SingleInstanceLockPath(name), runtime.WPath("QUILLON_AUTO_UPDATE_PRODUCTS.lock"));
  EXPECT_EQ(TryInChild(name), InstanceLock::Acquired);  // released when the child ended
  // From here on this process holds the lock until it ends, so the next child must find it taken,
  // while a lock of another name stays free.
  ASSERT_EQ(AcquireSingleInstance(name), InstanceLock::Acquired);
  EXPECT_EQ(TryInChild(name), InstanceLock::AlreadyExists);
  EXPECT_EQ(TryInChild(L"OTHER_NAME"), InstanceLock::Acquired);
}

TEST(SingleInstance, WithoutARuntimeFolderTheLockCarriesTheUserId) {
  testsupport::ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(SingleInstanceLockPath(L"N"),
            testsupport::W("/tmp/N-" + std::to_string(getuid()) + ".lock"));
}

}  // namespace
}  // namespace platform
