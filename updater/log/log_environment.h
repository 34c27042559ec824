// The diagnostic setting: LMUPDATE_LOG=console, or LMUPDATE_LOG=/path/to/file.
#pragma once

// Fills the log settings from the environment; without the variable the log stays silent.
void ConfigureLogFromEnvironment();

// Closes a log file that ConfigureLogFromEnvironment opened.
void CloseLogFile();
