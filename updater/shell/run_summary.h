// The last line of every run in the log, the same in every mode: how it
// ended, where it stopped, how long it took and what it moved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/update_messages.h"

struct RunSummary {
  // Nothing when the process ends while the run goes on; `cutOff` says why.
  std::optional<UpdateStatus> status;
  std::wstring cutOff;
  std::wstring failedPhase;  // empty: none
  std::uint64_t wallMilliseconds = 0;
  std::uint64_t bytesDownloaded = 0;
  std::uint64_t filesInstalled = 0;
  // Only with a release key: the serial of the release that checked out, if any.
  bool releaseKey = false;
  std::optional<std::uint64_t> serial;
  // The release checked out, but its staged rollout has not reached this installation.
  bool heldBack = false;
};

// "UPDATE_OK", "UPDATE_ERR_DOWNLOAD", ...; "unknown" for other values.
const wchar_t* UpdateStatusName(UpdateStatus status);

std::wstring SummaryText(const RunSummary& summary);
