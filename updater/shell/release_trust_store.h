// The release trust in the installation's key, beside setup_path.
#pragma once

#include <cstdint>

#include "release/release_trust.h"

ReleaseTrust ReadReleaseTrust();
// False when the value could not be written.
bool StoreAcceptedSerial(std::uint64_t serial);
