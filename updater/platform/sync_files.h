// Many files brought to the disk at once.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Each file's data reaches the disk (as SyncFile), several at a time, so that
// the system can write them out together; false when any could not be flushed.
bool SyncFiles(const std::vector<std::wstring>& paths);
// The same for folders (as SyncFolder).
bool SyncFolders(const std::vector<std::wstring>& paths);

}  // namespace platform
