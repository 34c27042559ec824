// What the installation trusts about releases, kept beside setup_path: the
// publisher's public key (update_public_key), the serial of the last release
// a run accepted (update_serial) and the digest of that release's signed
// list (update_release_list); the root key that certifies the publisher's
// keys (update_root_key) and the highest key statement version accepted
// (update_keys_version).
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
  // With a root, even a blank or malformed one, only releases whose key
  // statement it certifies are accepted.
  std::optional<std::wstring> rootKey;
  std::uint64_t keysVersion = 0;  // 0 when no statement was accepted yet

  bool Verifies() const { return publicKey || rootKey; }
};
