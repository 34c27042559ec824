#include "log/log_environment.h"

#include <cstdio>

#include "log/log.h"
#include "platform/environment.h"
#include "platform/stdio_file.h"

void ConfigureLogFromEnvironment() {
  const std::optional<std::wstring> value = platform::EnvironmentValue("LMUPDATE_LOG");
  if (!value || value->empty()) return;
  if (*value == L"console") {
    logSettings.outputFlags = LOG_TO_CONSOLE;
  } else {
    // The programs the run starts do not inherit the log.
    std::FILE* file = platform::OpenStdioFile(*value, "ab");
    if (!file) return;
    logSettings.logFile = file;
    logSettings.outputFlags = LOG_TO_FILE;
  }
  logSettings.levelMask = LOG_LEVEL_UPDATE;
}

void CloseLogFile() {
  if (!logSettings.logFile) return;
  std::fclose(logSettings.logFile);
  logSettings.logFile = nullptr;
  logSettings.outputFlags &= ~static_cast<std::uint32_t>(LOG_TO_FILE);
}
