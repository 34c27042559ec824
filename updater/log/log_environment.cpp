/*
 * Turns the LMUPDATE_LOG variable into log settings at the start and closes the log file at the
 * end. A value in the variable takes precedence over the log folder.
 */
#include "log/log_environment.h"

#include <cstdio>

#include "log/log.h"
#include "log/log_files.h"
#include "platform/environment.h"
#include "platform/stdio_file.h"

namespace {

// The programs the run starts do not inherit the log.
void LogToFile(const std::wstring& path, const char* mode, std::uint64_t limit) {
  std::FILE* file = platform::OpenStdioFile(path, mode);
  // Returns before any setting changes, so the log stays as it was.
  if (!file) return;
  logSettings.logFile = file;
  logSettings.fileLimit = limit;
  logSettings.fileCut = false;
  logSettings.outputFlags = LOG_TO_FILE;
  logSettings.levelMask = LOG_LEVEL_UPDATE;
}

}  // namespace

void ConfigureLog(const std::wstring& logFolder) {
  const std::wstring value = platform::EnvironmentValue("LMUPDATE_LOG").value_or(L"");
  if (value == L"off") return;
  if (value == L"console") {
    logSettings.outputFlags = LOG_TO_CONSOLE;
    logSettings.levelMask = LOG_LEVEL_UPDATE;
  } else if (!value.empty()) {
    // Appended to across runs, so it gets no size limit.
    LogToFile(value, "ab", 0);
  } else if (!logFolder.empty()) {
    // Must come first: "wb" empties the newest file, which still holds the previous run.
    RotateLogFiles(logFolder);
    LogToFile(LogFilePath(logFolder, 0), "wb", kLogFileLimit);
  }
}

void CloseLogFile() {
  if (!logSettings.logFile) return;
  std::fclose(logSettings.logFile);
  logSettings.logFile = nullptr;
  logSettings.fileLimit = 0;
  logSettings.fileCut = false;
  // Clears the file bit alone; other sinks stay on.
  logSettings.outputFlags &= ~static_cast<std::uint32_t>(LOG_TO_FILE);
}
