// Where the log goes, set by LMUPDATE_LOG: "console" (standard output),
// "off" (nowhere) or a file path (appended to). Unset or empty: the bounded
// files of the last runs in the log folder (log_files.h).
#pragma once

#include <string>

// Fills the log settings; a file that cannot be opened leaves the log silent.
// The files in `logFolder` are moved: pass it only while holding the
// single-instance lock (empty: no files there, the log is silent by default).
void ConfigureLog(const std::wstring& logFolder);

// Closes a log file that ConfigureLog opened.
void CloseLogFile();
