// Rebuilds a new file from an old one and a delta, streaming: the old file is
// read at the positions the delta names, the new one written front to back,
// and memory stays a few MiB whatever the sizes.
#pragma once

#include <optional>
#include <string>

#include "delta/delta_format.h"
#include "delta/delta_result.h"

class ZipInput;
class ZipOutput;

namespace delta {

// The old file's size is checked before anything is written (its CRC-32 is
// the caller's to compare with the header's); the output gets exactly the
// new size named in the header, and its CRC-32 is checked at the end (a
// failure may leave part of it written).
DeltaResult ApplyDelta(ZipInput& patch, ZipInput& oldFile, ZipOutput& out);

// The same on files. The result is written beside `newPath` and takes that
// name (replacing a file there) only when whole and, when `durable`, on the
// disk (a working file that is checked at every use needs no flush).
DeltaResult ApplyDeltaFile(const std::wstring& patchPath, const std::wstring& oldPath, const std::wstring& newPath,
                           bool durable);

// The header of the delta at `patchPath`: what it is made from and what it
// makes. Nothing when the file cannot be read or is not a delta.
std::optional<Header> ReadDeltaFileHeader(const std::wstring& patchPath);

}  // namespace delta
