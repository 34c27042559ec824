// The silent modes: no window, so no display is needed.
#pragma once

#include <string>

// Mode "false" waits for the run and gives its status (0 to 4) as the exit
// code; any other mode ends the process as soon as the run has started.
int RunSilently(const std::wstring& source, const std::wstring& second, const std::wstring& baseFolder,
                const std::wstring& mode);
