// Where the well-known folders of the user and the system are.
#pragma once

#include <string>

namespace platform {

// The user's documents folder; the empty text when none can be had.
std::wstring DocumentsFolder();

// The folder of shared system components, the 32-bit client's: on 64-bit
// Windows the WOW64 one.
std::wstring SystemFolder();

// The folder that holds the running program's file; the empty text when
// it cannot be had.
std::wstring ProgramFolder();

}  // namespace platform
