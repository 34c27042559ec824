// What the updater's fixed buffers allow, and the lengths the checks assume
// for the folders and addresses that are only known on the user's machine.
#pragma once

#include <cstddef>

#include "platform/path_limit.h"

// The installation folder that replaces "@appdir@".
inline constexpr std::size_t kAssumedInstallFolderLength = 120;
// The server address that replaces "@downloadroot@".
inline constexpr std::size_t kAssumedDownloadRootLength = 100;
// The system folder of files marked --system32.
inline constexpr std::size_t kAssumedSystemFolderLength = 60;
