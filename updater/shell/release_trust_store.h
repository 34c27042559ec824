// The release trust in the installation's key, beside setup_path.
#pragma once

#include <cstdint>

#include "crypto/sha256.h"
#include "release/key_chain.h"
#include "release/release_trust.h"

ReleaseTrust ReadReleaseTrust();
// Keeps the serial and list digest of a release about to be installed, on
// the disk when it returns; false when they could not be written.
bool StoreAcceptedRelease(std::uint64_t serial, const crypto::Sha256Digest& list);
// Keeps the root and version of the key statement of that release, after its
// serial: the root first, so that a stop between the two leaves a root the
// stored version still leads from.
bool StoreAcceptedKeys(const KeysTrust& keys);
