// Packages record a file's access time, so two runs agree only when reading
// the file no longer moves it.
#pragma once

#include <string>

// Under "relatime" a read moves the access time while it is not later than
// the last write. A file read in the same clock tick as its last write keeps
// the two equal, and the next run's read would move it again: read it once
// more in a later tick. Call after the file was read.
void SettleAccessTime(const std::wstring& path);
