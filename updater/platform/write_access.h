// Whether this process may change the files of a folder, asked before a run
// fetches what it would install there.
#pragma once

#include <string>

namespace platform {

// Makes, renames and deletes a probe file in `folder`, or, when `folder` does
// not exist yet, in the nearest folder above it that does (where it would be
// made). False when the system refuses a step; `cause` then says which step,
// where, and why.
bool CanChangeFilesIn(const std::wstring& folder, std::wstring& cause);

}  // namespace platform
