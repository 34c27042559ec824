// Packages record a file's access time, so two runs agree only when reading
// the file no longer moves it.
#pragma once

#include <string>

// Reads the file, so that the read that the package makes later moves
// nothing. Under "relatime" a read moves the access time while it is not later
// than the last write; a read in the same clock tick as the write keeps the two
// equal, so the file is read once more in a later tick.
void SettleAccessTime(const std::wstring& path);
