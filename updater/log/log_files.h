// The log files of the last runs in the log folder: LMUpdate.log for this
// run, LMUpdate.1.log for the one before, and so on.
#pragma once

#include <cstdint>
#include <string>

// Runs whose files are kept, this one's included.
inline constexpr int kLoggedRuns = 5;
// Bytes one run's file may hold.
inline constexpr std::uint64_t kLogFileLimit = 1024 * 1024;

// The file of the run `age` runs back (0: this run's, LMUpdate.log).
std::wstring LogFilePath(const std::wstring& folder, int age);

// Moves each file one run back; the oldest is replaced. Files that cannot be
// moved stay where they are.
void RotateLogFiles(const std::wstring& folder);
