/*
 * Finds matches by binary search over the sorted suffixes of the old file. Build must succeed
 * before Longest is of use, and the old bytes must stay alive and unchanged after it, as only a
 * view is kept.
 */
#include "delta/suffix_index.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace delta {

bool SuffixIndex::Build(std::span<const unsigned char> old) {
  old_ = old;
  order_.clear();
  if (old.size() > static_cast<std::size_t>(std::numeric_limits<saidx_t>::max())) return false;
  if (old.empty()) return true;
  order_.resize(old.size());
  return divsufsort(old.data(), order_.data(), static_cast<saidx_t>(old.size())) == 0;
}

std::size_t SuffixIndex::CommonLength(std::size_t oldPos, std::span<const unsigned char> wanted) const {
  const std::size_t limit = std::min(old_.size() - oldPos, wanted.size());
  std::size_t n = 0;
  while (n < limit && old_[oldPos + n] == wanted[n]) ++n;
  return n;
}

Match SuffixIndex::Longest(std::span<const unsigned char> wanted) const {
  if (order_.empty() || wanted.empty()) return {};
  // Binary search for where `wanted` would sit among the sorted suffixes; the
  // longest match is one of the two neighbours of that place.
  std::size_t low = 0;
  std::size_t high = order_.size();
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    const std::size_t pos = static_cast<std::size_t>(order_[middle]);
    const std::size_t common = std::min(old_.size() - pos, wanted.size());
    const int order = std::memcmp(old_.data() + pos, wanted.data(), common);
    // A suffix that is a proper prefix of the wanted bytes sorts before them. In "banana", the
    // search for "anb" ends between "anana" and "banana"; the first shares two bytes, so the
    // result is position 1, length 2.
    if (order < 0 || (order == 0 && common < wanted.size()))
      low = middle;
    else
      high = middle;
  }
  Match best;
  for (std::size_t at : {low, high}) {
    // high stays one past the end when no probed suffix sorts at or after the wanted bytes.
    if (at >= order_.size()) continue;
    const std::size_t pos = static_cast<std::size_t>(order_[at]);
    const std::size_t length = CommonLength(pos, wanted);
    if (length > best.length) best = {pos, length};
  }
  return best;
}

}  // namespace delta
