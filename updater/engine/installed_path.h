// Where a record's file is installed: its place below the installation, or
// the system folder for an "@system32@" task.
#pragma once

#include <string>

#include "engine/update_file_info.h"
#include "platform/path_separator.h"

inline std::wstring InstalledPath(const UpdateFileInfo& record, const std::wstring& systemFolder) {
  return record.inSystemFolder ? systemFolder + platform::kPathSeparator + record.fileName : record.localPath;
}
