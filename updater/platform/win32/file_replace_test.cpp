// Replacing an installed file as Windows requires: read-only targets, and
// targets that another program holds for a moment.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/win32/busy_retry.h"
#include "test_support.h"

namespace platform {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(FileReplace, AReadOnlyTargetIsReplaced) {
  TempDir dir;
  WriteFile(dir.Path("target"), "old");
  WriteFile(dir.Path("new"), "new");
  ASSERT_TRUE(SetFileAttributesW(dir.WPath("target").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RenameFile(dir.WPath("new"), dir.WPath("target")));
  EXPECT_EQ(ReadFile(dir.Path("target")), "new");
  EXPECT_FALSE(PathExists(dir.WPath("new")));
}

// Only the errors of a busy file are tried again, for about 2 s.
TEST(BusyRetry, TriesAgainOnlyWhileTheFileIsBusy) {
  constexpr DWORD kBusy = ERROR_SHARING_VIOLATION;
  struct Case {
    std::vector<DWORD> results;  // the last one repeats
    unsigned calls;
    unsigned pausedMs;
    DWORD outcome;
  };
  // The figures fit a pause of 100 ms between calls: 21 calls have 20 pauses between them, 2000 ms
  // in all, and then the last error is the outcome. An error that is not a busy one ends the tries
  // at once, even after a busy one.
  const Case cases[] = {
      {{ERROR_SUCCESS}, 1, 0, ERROR_SUCCESS},
      {{kBusy, kBusy, ERROR_SUCCESS}, 3, 200, ERROR_SUCCESS},
      {{ERROR_ACCESS_DENIED, ERROR_SUCCESS}, 2, 100, ERROR_SUCCESS},
      {{ERROR_FILE_NOT_FOUND}, 1, 0, ERROR_FILE_NOT_FOUND},
      {{kBusy, ERROR_PATH_NOT_FOUND}, 2, 100, ERROR_PATH_NOT_FOUND},
      {{kBusy}, 21, 2000, kBusy},
  };
  for (const Case& c : cases) {
    unsigned calls = 0, paused = 0;
    BusyRetry retry;
    // The pauses are only added up, so the test does not sleep.
    retry.pause = [&paused](unsigned ms) { paused += ms; };
    // The index stops at the last result: with a single result all 21 calls read index 0.
    const DWORD outcome = RetryWhileBusy(
        [&] { return c.results[std::min<std::size_t>(calls++, c.results.size() - 1)]; }, retry);
    EXPECT_EQ(outcome, c.outcome) << c.calls;
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(paused, c.pausedMs) << c.calls;
  }
}

// A target opened without delete sharing blocks the rename until it is closed.
class HeldTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Path("target"), "old");
    WriteFile(dir_.Path("new"), "new");
    held_ = CreateFileW(dir_.WPath("target").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    // When this fails, gtest skips the test body, so the tests can use held_ without a check.
    ASSERT_NE(held_, INVALID_HANDLE_VALUE);
  }
  bool Replace() { return RenameFile(dir_.WPath("new"), dir_.WPath("target")); }

  TempDir dir_;
  // Each test closes it, since the fixture has no TearDown that would.
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(HeldTarget, IsReplacedOnceReleased) {
  // Replace blocks the test's thread, so another one must let go of the target. 300 ms lies well
  // inside the 2 s of tries.
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(held_);
  });
  const bool renamed = Replace();
  // The thread uses held_, and destroying a std::thread that was not joined ends the program.
  release.join();
  EXPECT_TRUE(renamed);
  EXPECT_EQ(ReadFile(dir_.Path("target")), "new");
}

TEST_F(HeldTarget, HeldLongerFailsAfterAboutTwoSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const bool renamed = Replace();
  // Taken straight after Replace, because later calls may overwrite the thread's last error.
  const DWORD error = GetLastError();
  const auto waited = std::chrono::steady_clock::now() - start;
  CloseHandle(held_);
  EXPECT_FALSE(renamed);
  // Either error can stand for a held target, and both are tried again.
  EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
  // The 100 ms below the full 2 s leave room for coarse timers. There is no upper limit, as a
  // loaded machine may take longer.
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_EQ(ReadFile(dir_.Path("target")), "old");
}

}  // namespace
}  // namespace platform
