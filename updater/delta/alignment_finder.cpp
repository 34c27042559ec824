#include "delta/alignment_finder.h"

#include <algorithm>
#include <cstdint>

namespace delta {
namespace {

// A match shorter than this is not worth a record of its own.
constexpr std::size_t kMinAnchor = 12;
// How far the running score may fall below its best before a stretch ends.
constexpr std::int64_t kDrop = 32;
// A stretch shorter than this costs more as a record than as extra bytes.
constexpr std::size_t kMinStretch = 24;
// Enough of the new file to tell matches apart; longer ones are grown after.
constexpr std::size_t kSearchWindow = 4096;

class Finder {
 public:
  Finder(const SuffixIndex& index, std::span<const unsigned char> oldFile, std::span<const unsigned char> newFile)
      : index_(index), old_(oldFile), new_(newFile) {}

  std::vector<Stretch> Run() {
    std::size_t floor = 0;  // the new file before it is taken
    std::size_t pos = 0;
    while (pos < new_.size()) {
      const Match match = Anchor(pos);
      if (match.length < kMinAnchor) {
        ++pos;
        continue;
      }
      // Same distance in both files along the whole stretch.
      const std::size_t back = Grow(pos, match.oldPos, floor, true);
      const std::size_t start = pos - back;
      const std::size_t end = pos + match.length + Grow(pos + match.length, match.oldPos + match.length, 0, false);
      if (end - start < kMinStretch && end < new_.size()) {
        ++pos;
        continue;
      }
      stretches_.push_back({start, match.oldPos - back, end - start});
      offsetKnown_ = true;
      lastOld_ = match.oldPos - back;
      lastNew_ = start;
      floor = pos = end;
    }
    return std::move(stretches_);
  }

 private:
  // The longest match at `pos`, but the last stretch's distance when that
  // matches well enough: continuing costs nothing.
  Match Anchor(std::size_t pos) const {
    const std::span<const unsigned char> wanted = new_.subspan(pos, std::min(kSearchWindow, new_.size() - pos));
    if (offsetKnown_ && lastOld_ + (pos - lastNew_) < old_.size()) {
      const std::size_t oldPos = lastOld_ + (pos - lastNew_);
      std::size_t n = 0;
      while (n < wanted.size() && oldPos + n < old_.size() && old_[oldPos + n] == wanted[n]) ++n;
      if (n >= kMinAnchor) return {oldPos, n};
    }
    return index_.Longest(wanted);
  }

  // How many bytes to add to the stretch, forward from (newPos, oldPos) or
  // backward before them: as far as the best score, a match counting +1 and
  // a difference -1, stopping when the score falls kDrop below its best.
  std::size_t Grow(std::size_t newPos, std::size_t oldPos, std::size_t floor, bool backward) const {
    const std::size_t room = backward ? std::min(newPos - floor, oldPos)
                                      : std::min(new_.size() - newPos, old_.size() - oldPos);
    std::int64_t score = 0;
    std::int64_t best = 0;
    std::size_t bestLength = 0;
    for (std::size_t n = 1; n <= room; ++n) {
      const bool same = backward ? new_[newPos - n] == old_[oldPos - n] : new_[newPos + n - 1] == old_[oldPos + n - 1];
      score += same ? 1 : -1;
      if (score > best) {
        best = score;
        bestLength = n;
      } else if (best - score > kDrop) {
        break;
      }
    }
    return bestLength;
  }

  const SuffixIndex& index_;
  std::span<const unsigned char> old_;
  std::span<const unsigned char> new_;
  std::vector<Stretch> stretches_;
  bool offsetKnown_ = false;
  std::size_t lastOld_ = 0;
  std::size_t lastNew_ = 0;
};

}  // namespace

std::vector<Stretch> FindStretches(const SuffixIndex& index, std::span<const unsigned char> oldFile,
                                   std::span<const unsigned char> newFile) {
  return Finder(index, oldFile, newFile).Run();
}

}  // namespace delta
