/*
 * Compares the index with a brute-force search on small random inputs, where trying every position
 * is cheap, and checks the empty old file apart.
 */
#include "delta/suffix_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::size_t LongestByHand(const std::string& old, const std::string& wanted) {
  std::size_t best = 0;
  for (std::size_t pos = 0; pos < old.size(); ++pos) {
    std::size_t n = 0;
    while (pos + n < old.size() && n < wanted.size() && old[pos + n] == wanted[n]) ++n;
    best = std::max(best, n);
  }
  return best;
}

TEST(SuffixIndex, FindsTheLongestMatchOfEveryPiece) {
  std::mt19937 random(7);
  // Two letters give many repeats and long near matches, while 256 give mostly very short ones.
  for (const int alphabet : {2, 4, 256}) {
    std::string old(300, '\0');
    for (char& c : old) c = static_cast<char>(random() % alphabet);
    delta::SuffixIndex index;
    ASSERT_TRUE(index.Build(Bytes(old)));
    for (int round = 0; round < 200; ++round) {
      std::string wanted(1 + random() % 40, '\0');
      for (char& c : wanted) c = static_cast<char>(random() % alphabet);
      // Odd rounds start with a real piece of the old file, so that long matches occur with the
      // large alphabet too.
      if (round % 2) wanted = old.substr(random() % old.size(), wanted.size()) + wanted;
      SCOPED_TRACE(testing::Message() << "alphabet " << alphabet << " round " << round);
      const delta::Match match = index.Longest(Bytes(wanted));
      ASSERT_EQ(match.length, LongestByHand(old, wanted));
      // The position is checked by content, since equally long matches may exist at several
      // places.
      EXPECT_EQ(old.compare(match.oldPos, match.length, wanted, 0, match.length), 0);
    }
  }
}

TEST(SuffixIndex, EmptyOldFileMatchesNothing) {
  delta::SuffixIndex index;
  ASSERT_TRUE(index.Build({}));
  EXPECT_EQ(index.Longest(Bytes("abc")).length, 0u);
}

}  // namespace
