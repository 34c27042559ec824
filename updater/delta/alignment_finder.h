// Finds the stretches of the new file that line up with the old file: each one
// an exact match found through the suffix index, grown both ways while the
// bytes at the same distance keep agreeing more than they differ (so a few
// changed bytes, as in shifted addresses, do not end it).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "delta/suffix_index.h"

namespace delta {

struct Stretch {
  std::size_t newStart = 0;
  std::size_t oldStart = 0;
  std::size_t length = 0;
};

// In increasing order of `newStart`, not overlapping.
std::vector<Stretch> FindStretches(const SuffixIndex& index, std::span<const unsigned char> oldFile,
                                   std::span<const unsigned char> newFile);

}  // namespace delta
