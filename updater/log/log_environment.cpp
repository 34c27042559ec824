#include "log/log_environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/log.h"

void ConfigureLogFromEnvironment() {
  const char* value = std::getenv("LMUPDATE_LOG");
  if (!value || !*value) return;
  if (std::strcmp(value, "console") == 0) {
    logSettings.outputFlags = LOG_TO_CONSOLE;
  } else {
    // Close-on-exec: the programs the run starts do not inherit the log.
    std::FILE* file = std::fopen(value, "abe");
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
