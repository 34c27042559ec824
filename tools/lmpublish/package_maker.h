// Checksums every file and packs those that need a package, on every core.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "release_file.h"

struct PackJob {
  std::wstring buildFolder;
  std::wstring outFolder;
  // Whether a file with its crc set needs a new package.
  std::function<bool(const ReleaseFile&)> needsPackage;
  // Also take each file's and each new package's SHA-256 (for Update.sig),
  // the file's before needsPackage is asked.
  bool hashPackages = false;
  // Called after each file (done, total), from the worker threads one at a time.
  std::function<void(std::size_t, std::size_t)> progress;
};

// Fills crc, zipSize (of a new package), packed and, when asked, contentSha256 and packageSha256. One line per file that
// could not be read or packed.
std::vector<std::string> MakePackages(std::vector<ReleaseFile>& files, const PackJob& job);
