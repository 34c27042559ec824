/*
 * Names the log files by age, 0 being the current run, and shifts them by one.
 */
#include "log/log_files.h"

#include "platform/file_system.h"
#include "platform/path_separator.h"

std::wstring LogFilePath(const std::wstring& folder, int age) {
  const std::wstring name = age == 0 ? L"LMUpdate.log" : L"LMUpdate." + std::to_wstring(age) + L".log";
  return folder + platform::kPathSeparatorText + name;
}

void RotateLogFiles(const std::wstring& folder) {
  // Goes from oldest to newest, so each file moves away before its younger neighbour takes its
  // name.
  for (int age = kLoggedRuns - 1; age > 0; --age)
    platform::RenameFile(LogFilePath(folder, age - 1), LogFilePath(folder, age));
}
