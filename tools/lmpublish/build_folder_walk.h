// Lists the files of a build folder in a fixed order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "release_file.h"

// Every file below `folder` whose relative path and folders match none of
// `excludes`, sorted by relative path; nothing when a folder cannot be listed
// (`failedFolder` then names it).
std::optional<std::vector<ReleaseFile>> WalkBuildFolder(const std::wstring& folder,
                                                        const std::vector<std::wstring>& excludes,
                                                        std::wstring& failedFolder);
