// What the installation trusts about releases, kept beside setup_path: the
// publisher's public key (update_public_key), the serial of the last release
// a run accepted (update_serial) and the digest of that release's signed
// list (update_release_list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/sha256.h"

struct ReleaseTrust {
  // Verification is on when a key is configured, even a blank or malformed one.
  std::optional<std::wstring> publicKey;
  std::uint64_t lastSerial = 0;  // 0 when none was accepted yet
  // A release of the last serial is accepted again only when its list is this one.
  std::optional<crypto::Sha256Digest> lastList;
  // Why the stored trust cannot be read; every run is refused while it is set.
  std::wstring problem;
};
