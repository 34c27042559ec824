#include "shell/run_summary.h"

#include <gtest/gtest.h>

namespace {

RunSummary Ended(UpdateStatus status, const wchar_t* phase) {
  RunSummary summary;
  summary.status = status;
  summary.failedPhase = phase;
  summary.wallMilliseconds = 2514;
  summary.bytesDownloaded = 3145933;
  summary.filesInstalled = 7;
  return summary;
}

TEST(RunSummary, OneLineForEveryEnding) {
  RunSummary keyed = Ended(UPDATE_OK, L"");
  keyed.releaseKey = true;
  keyed.serial = 1734000000;
  RunSummary refused = Ended(UPDATE_ERR_MANIFEST, L"manifest");
  refused.releaseKey = true;
  RunSummary heldBack = Ended(UPDATE_OK, L"");
  heldBack.bytesDownloaded = 1480;
  heldBack.filesInstalled = 0;
  heldBack.releaseKey = true;
  heldBack.serial = 1734000001;
  heldBack.heldBack = true;
  RunSummary cutOff;
  cutOff.cutOff = L"not waited for";
  cutOff.wallMilliseconds = 2001;
  const struct {
    RunSummary summary;
    const wchar_t* text;
  } cases[] = {
      {Ended(UPDATE_OK, L""),
       L"summary: status 0 UPDATE_OK, failed phase none, wall time 2514 ms, 3145933 bytes downloaded, 7 files installed"},
      {Ended(UPDATE_ERR_MANIFEST, L"copy"),
       L"summary: status 1 UPDATE_ERR_MANIFEST, failed phase copy, wall time 2514 ms, 3145933 bytes downloaded, "
       L"7 files installed"},
      {Ended(UPDATE_ERR_DOWNLOAD, L"download"),
       L"summary: status 2 UPDATE_ERR_DOWNLOAD, failed phase download, wall time 2514 ms, 3145933 bytes downloaded, "
       L"7 files installed"},
      {Ended(UPDATE_ERR_UNPACK, L"unpack"),
       L"summary: status 3 UPDATE_ERR_UNPACK, failed phase unpack, wall time 2514 ms, 3145933 bytes downloaded, "
       L"7 files installed"},
      {Ended(UPDATE_ERR_COPY, L"copy"),
       L"summary: status 4 UPDATE_ERR_COPY, failed phase copy, wall time 2514 ms, 3145933 bytes downloaded, "
       L"7 files installed"},
      {Ended(UPDATE_ERR_CLIENT_RUNNING, L"close the client"),
       L"summary: status 5 UPDATE_ERR_CLIENT_RUNNING, failed phase close the client, wall time 2514 ms, "
       L"3145933 bytes downloaded, 7 files installed"},
      {Ended(static_cast<UpdateStatus>(9), L"copy"),
       L"summary: status 9 unknown, failed phase copy, wall time 2514 ms, 3145933 bytes downloaded, 7 files installed"},
      {keyed,
       L"summary: status 0 UPDATE_OK, failed phase none, wall time 2514 ms, 3145933 bytes downloaded, 7 files installed, "
       L"release serial 1734000000"},
      {refused,
       L"summary: status 1 UPDATE_ERR_MANIFEST, failed phase manifest, wall time 2514 ms, 3145933 bytes downloaded, "
       L"7 files installed, release serial none"},
      {heldBack,
       L"summary: status 0 UPDATE_OK, failed phase none, wall time 2514 ms, 1480 bytes downloaded, 0 files installed, "
       L"release serial 1734000001, held back by the rollout"},
      {cutOff,
       L"summary: status none (not waited for), failed phase none, wall time 2001 ms, 0 bytes downloaded, "
       L"0 files installed"},
  };
  for (const auto& c : cases) EXPECT_EQ(SummaryText(c.summary), c.text);
}

}  // namespace
