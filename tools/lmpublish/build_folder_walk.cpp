/*
 * Collects the files of a folder tree as release entries with path, name and size. A recursive
 * walk filters each entry through the glob patterns and appends to one shared list, which is
 * sorted once at the end. The first folder that cannot be listed stops the whole walk.
 */
#include "build_folder_walk.h"

#include <algorithm>

#include "glob_matcher.h"
#include "platform/file_system.h"

namespace {

bool Excluded(const std::vector<std::wstring>& excludes, const std::wstring& relative) {
  return std::any_of(excludes.begin(), excludes.end(),
                     [&](const std::wstring& pattern) { return GlobMatches(pattern, relative); });
}

// `below` is the path from the root, empty at the top: with "bin", the entry "a.dll" becomes
// "bin/a.dll".
bool Walk(const std::wstring& root, const std::wstring& below, const std::vector<std::wstring>& excludes,
          std::vector<ReleaseFile>& files, std::wstring& failedFolder) {
  const std::wstring folder = below.empty() ? root : root + L"/" + below;
  auto entries = platform::ListFolder(folder);
  if (!entries) {
    failedFolder = folder;
    return false;
  }
  for (const platform::FolderEntry& entry : *entries) {
    const std::wstring relative = below.empty() ? entry.name : below + L"/" + entry.name;
    // Tested before descending, so excluding a folder drops everything in it without listing it.
    if (Excluded(excludes, relative)) continue;
    if (entry.isDirectory) {
      if (!Walk(root, relative, excludes, files, failedFolder)) return false;
    } else {
      // Sized through links, as the package will read the file.
      const std::uint64_t size = platform::FileSize(folder + L"/" + entry.name).value_or(entry.size);
      ReleaseFile file;
      file.relative = relative;
      file.name = entry.name;
      file.size = size;
      files.push_back(std::move(file));
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<ReleaseFile>> WalkBuildFolder(const std::wstring& folder,
                                                        const std::vector<std::wstring>& excludes,
                                                        std::wstring& failedFolder) {
  std::vector<ReleaseFile> files;
  if (!Walk(folder, L"", excludes, files, failedFolder)) return std::nullopt;
  // Sorting the full relative paths makes the result independent of the order in which folders
  // were listed.
  std::sort(files.begin(), files.end(),
            [](const ReleaseFile& a, const ReleaseFile& b) { return a.relative < b.relative; });
  return files;
}
