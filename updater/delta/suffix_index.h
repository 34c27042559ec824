// The sorted suffixes of the old file, to find where a piece of the new file
// occurs in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace delta {

struct Match {
  std::size_t oldPos = 0;
  std::size_t length = 0;
};

class SuffixIndex {
 public:
  // False when the suffix sort fails or the file is too large for it (2 GiB).
  bool Build(std::span<const unsigned char> old);

  // The longest prefix of `wanted` that occurs in the old file.
  Match Longest(std::span<const unsigned char> wanted) const;

 private:
  std::size_t CommonLength(std::size_t oldPos, std::span<const unsigned char> wanted) const;

  std::span<const unsigned char> old_;
  std::vector<std::int32_t> order_;
};

}  // namespace delta
