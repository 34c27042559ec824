// The release trust in the installation's key, beside setup_path.
#pragma once

#include <cstdint>

#include "crypto/sha256.h"
#include "release/release_trust.h"

ReleaseTrust ReadReleaseTrust();
// Keeps the serial and list digest of a release about to be installed, on
// the disk when it returns; false when they could not be written.
bool StoreAcceptedRelease(std::uint64_t serial, const crypto::Sha256Digest& list);
