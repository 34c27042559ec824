// The longest path (and stored name, manifest line or text field) the updater
// takes: what a buffer of MAX_PATH (260) units holds with its terminator.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t kMaxPathLength = 259;

}  // namespace platform
