// Whether a file starts like a Windows or OS/2 program (an "MZ" header whose
// offset at byte 60 points at a "PE", "NE", "LE" or "MZ" signature).
#pragma once

#include <cstdint>

#include "platform/file.h"

// Reads from `file` at absolute positions; its position is left anywhere.
bool HasExecutableHeader(platform::File& file, std::uint64_t size);
