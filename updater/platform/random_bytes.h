// Bytes from the system's random source, for identifiers nobody may guess
// or share by chance.
#pragma once

#include <cstddef>

namespace platform {

// Fills `size` bytes at `out`; false when the source gives none.
bool FillRandomBytes(void* out, std::size_t size);

}  // namespace platform
