// What the installation trusts about releases, kept beside setup_path: the
// publisher's public key (update_public_key) and the serial of the last
// release a run accepted (update_serial).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ReleaseTrust {
  // Verification is on when a key is configured, even a malformed one.
  std::optional<std::wstring> publicKey;
  std::uint64_t lastSerial = 0;  // 0 when none was accepted yet
};
