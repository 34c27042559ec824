// The names and lengths an installed path may have: what the file system of
// every client can hold, whichever system it runs, since a release is the
// same for all of them. The updater refuses a release that breaks them
// before it fetches anything, lmpublish before it writes one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes (UTF-8) of one name: what ext4 and NTFS both hold.
inline constexpr std::size_t kMaxInstalledNameBytes = 255;
// Of a file's own name: its download in the working folder adds ".acm.tmp".
inline constexpr std::size_t kMaxInstalledFileNameBytes = kMaxInstalledNameBytes - 8;

// Why some client's file system cannot hold a name of `relative`, a path
// below the installation folder whose names are separated by '/' or '\' and
// whose last name is the file's; empty when it can hold them all. "." and
// ".." are no names and pass.
std::wstring InstalledRelativePathProblem(std::wstring_view relative);

// Why `path`, a whole installed path, is longer than Windows' 259 UTF-16
// units; empty when it fits.
std::wstring InstalledPathLengthProblem(std::wstring_view path);
