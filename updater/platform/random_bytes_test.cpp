#include "platform/random_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <set>
#include <string>

namespace {

TEST(RandomBytesTest, DrawsDistinctBytesWithBothBitValues) {
  std::set<std::string> draws;
  std::size_t ones = 0;
  constexpr int kDraws = 64;
  for (int i = 0; i < kDraws; ++i) {
    std::array<unsigned char, 16> bytes{};
    ASSERT_TRUE(platform::FillRandomBytes(bytes.data(), bytes.size()));
    for (unsigned char b : bytes) ones += std::bitset<8>(b).count();
    draws.emplace(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  EXPECT_EQ(draws.size(), static_cast<std::size_t>(kDraws));
  // 8192 fair bits: the count of ones lies within 6 standard deviations (45) of 4096.
  EXPECT_NEAR(static_cast<double>(ones), 4096.0, 270.0);
}

TEST(RandomBytesTest, FillsALargeBufferToItsEnd) {
  std::string bytes(1 << 20, '\0');
  ASSERT_TRUE(platform::FillRandomBytes(bytes.data(), bytes.size()));
  // Zeroes in the last 64 bytes would mean the tail was never written (chance 2^-512).
  EXPECT_NE(bytes.substr(bytes.size() - 64), std::string(64, '\0'));
}

}  // namespace
