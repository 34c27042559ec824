// lmpublish resign: a new Update.sig for a release folder as it stands, so
// that a release is renewed before it expires without publishing it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "publish_options.h"

// Checks `options.outFolder` against its Update.sig (signed with the key of
// `options.secretKeyFile` or one its Update.keys lists, expired or not), then
// replaces Update.sig, in one rename, with the same list under a serial above the old one
// (`options.serial`, by default `now` or the old serial + 1, whichever is
// higher), an expiry `options.expiresDays` ahead and the rollout share
// `options.rollout` (by default the old one), naming the key statement of
// `options.keysFile` (written as Update.keys first) or the release's own;
// either must list the signing key. `now` is Unix time. One line per
// problem; nothing is written when there are any.
std::vector<std::string> ResignRelease(const PublishOptions& options, std::int64_t now);
