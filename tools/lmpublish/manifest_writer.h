// Update.ini as the updater reads it: code page 936, CR LF, one task per file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "release_file.h"

// The manifest's installed path of a file: "@appdir@\SUB\NAME".
std::wstring TargetPathOf(const ReleaseFile& file);

// The form the updater compares with the installed file: lower-case
// hexadecimal without leading zeros.
std::wstring CrcText(std::uint32_t crc);

// The whole manifest. The files' names and actions must be encodable.
std::string ManifestText(const std::vector<ReleaseFile>& files);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`.
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes);
