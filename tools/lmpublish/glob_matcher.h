// The patterns of --exclude: "*" and "?" within one name, "**" across
// folders. A pattern without "/" is matched against the name alone, at any
// depth.
#pragma once

#include <string_view>

// `path` is relative to the build folder, its names separated by "/".
bool GlobMatches(std::wstring_view pattern, std::wstring_view path);
