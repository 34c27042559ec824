// A client's walk along the statements of Update.keys (release/key_statement.h),
// from the root it trusts to the statement in force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/ed25519.h"
#include "release/key_statement.h"

// The root a client follows and the highest statement version it accepted
// (0: none yet).
struct KeysTrust {
  crypto::Ed25519PublicKey root{};
  std::uint64_t version = 0;
};

struct ChainWalk {
  std::optional<KeyStatement> inForce;  // the last statement; nothing on a problem
  std::string problem;
};

// Starts at the first statement of `chain` that `from.root` signs (as its
// root or as the root it replaces), checks every signature from there on and
// takes each change of root; a change must be newer than `from.version`. The
// last statement must be unexpired at `now` and not older than `from.version`.
ChainWalk FollowKeyChain(const std::vector<KeyStatement>& chain, const KeysTrust& from, std::int64_t now);
