// Text for a debugger to show (OutputDebugStringW on Windows).
#pragma once

#include <string>

namespace platform {

// Elsewhere there is no debugger channel: standard error is where such output is read.
void WriteDebugOutput(const std::wstring& text);

}  // namespace platform
