/*
 * Runs one table of texts and limits through the narrow and the wide overload of DecimalNumber,
 * expecting the same answer from both.
 */
#include "net/decimal_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DecimalNumber, DigitsOnlyAndNeverPastTheLimit) {
  struct Case {
    std::string text;
    std::uint64_t max;
    std::optional<std::uint64_t> value;
  };
  // With max 65535 the last digit decides: 6553 is within (65535 - 5) / 10 = 6553, but above
  // (65535 - 6) / 10 = 6552.
  const Case cases[] = {
      {"0", UINT64_MAX, 0},
      {"007", UINT64_MAX, 7},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},  // one past: no wrap-around
      {"99999999999999999999999", UINT64_MAX, std::nullopt},
      {"65535", 65535, 65535},
      {"65536", 65535, std::nullopt},
      {"", UINT64_MAX, std::nullopt},
      {"12a", UINT64_MAX, std::nullopt},
      {"-1", UINT64_MAX, std::nullopt},
      {"+1", UINT64_MAX, std::nullopt},
      {" 1", UINT64_MAX, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalNumber(std::string_view(c.text), c.max), c.value);
    // Copying char by char is enough to widen these ASCII texts; the temporary wstring outlives
    // the call that views it.
    EXPECT_EQ(DecimalNumber(std::wstring_view(std::wstring(c.text.begin(), c.text.end())), c.max), c.value);
  }
}

}  // namespace
