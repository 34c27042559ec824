// The diagnostic log: one call, a process-wide settings record, three sinks.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>

#include "platform/thread.h"

enum LogOutput : std::uint32_t {
  LOG_TO_CONSOLE = 1,
  LOG_TO_DEBUGGER = 2,
  LOG_TO_FILE = 8,
};

struct LogSettings {
  std::uint32_t levelMask = 0;
  std::uint32_t outputFlags = 0;
  const wchar_t* sourceFilter = nullptr;
  const wchar_t* textFilter = nullptr;
  std::FILE* logFile = nullptr;
  // Bytes the file may hold at most (0: no bound). The line that would pass
  // it is replaced by one that says the file was cut; nothing follows.
  std::uint64_t fileLimit = 0;
  bool fileCut = false;  // the file sink's own, under its lock
};

// All zero at start: the log stays silent until something fills it.
extern LogSettings logSettings;

// Level bits of every line the updater writes.
inline constexpr std::uint32_t LOG_LEVEL_UPDATE = 2;

// A line is at most this many units, terminator included; longer ones are cut
// and keep their line feed.
inline constexpr std::size_t LOG_LINE_UNITS = 1024;

// `format` follows printf, except that %s takes a wide text.
void LogMessage(std::uint32_t threadId, const wchar_t* sourceTag, std::uint32_t levelBits,
                const wchar_t* format, ...);

// The last line of a file that reached its limit.
inline constexpr wchar_t kLogCutText[] = L"the log stops here: this file reached its limit of %llu bytes";

// Whether `text` passes the filter `expression` (+word, -word and plain words).
bool MatchFilter(const wchar_t* expression, const wchar_t* text);

// Logs with the calling thread's id, an empty tag and the updater's level bits.
#define LMU_LOG(...) \
  LogMessage(platform::CurrentThreadId(), L"", LOG_LEVEL_UPDATE, __VA_ARGS__)
