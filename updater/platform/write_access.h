// Whether this process may change the files of a folder, asked before a run
// fetches what it would install there.
#pragma once

#include <array>
#include <string>

namespace platform {

// Makes, renames and deletes a probe file in `folder`, or, when `folder` does
// not exist yet, in the nearest folder above it that does (where it would be
// made). False when the system refuses a step; `cause` then says which step,
// where, and why.
bool CanChangeFilesIn(const std::wstring& folder, std::wstring& cause);
// The probe's names, before and after its rename, for the record of what a
// run may leave when it is killed in the middle.
std::array<std::wstring, 2> RightsProbeFiles(const std::wstring& folder);

}  // namespace platform
