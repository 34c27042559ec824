// The tasks of an earlier Update.ini, for --only-changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct PreviousTask {
  std::wstring crcText;
  std::uint64_t zipSize = 0;
};

// Tasks by their targetpath value, read in the updater's task order;
// nothing when the file cannot be opened.
std::optional<std::map<std::wstring, PreviousTask>> ReadPreviousManifest(const std::wstring& path);

// The package of a task: the last name of its targetpath value, and ".acm".
std::wstring PackageNameOf(const std::wstring& targetPath);
