// Mode "true": the progress window over the run.
#pragma once

#include <string>

// `argc` and `argv` are the process's; the exit code is 0.
int RunWindowed(const std::wstring& source, const std::wstring& second, const std::wstring& baseFolder, int& argc,
                char** argv);
