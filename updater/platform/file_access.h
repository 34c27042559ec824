// Who besides its owner may use a file.
#pragma once

#include <string>

namespace platform {

// The file's permissions let its group or others read or write it. Windows
// grants by access lists, which this does not judge: false there.
bool OpenToOthers(const std::wstring& path);

}  // namespace platform
