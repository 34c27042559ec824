#include "net/stall_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A window of 1 s and a floor of 100 bytes a second, fed on a made-up clock:
// `arrivals` bytes every `everyMs` from the start; stalled yet at `atMs`?
TEST(StallWatch, AStallIsTooFewBytesWithinTheLastWindow) {
  struct Case {
    std::string name;
    long everyMs;
    std::uint64_t bytes;
    long untilMs;  // arrivals stop here
    long atMs;
    bool stalled;
  };
  const Case cases[] = {
      {"steady above the floor", 100, 20, 10000, 5000, false},
      {"a little above the floor", 100, 12, 10000, 5000, false},
      {"a trickle under it", 300, 1, 10000, 5000, true},
      {"nothing, before a whole window", 100, 0, 0, 900, false},
      {"nothing for a window", 100, 0, 0, 1000, true},
      {"a burst, then a window of nothing", 100, 5000, 300, 1400, true},
      {"a burst, then less than a window of nothing", 100, 5000, 300, 1100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StallWatch watch(milliseconds(1000), 100);
    const StallWatch::Clock::time_point start{};
    watch.Start(start);
    bool stalledEarly = false;
    for (long t = c.everyMs; t <= c.atMs; t += c.everyMs) {
      if (t < c.atMs) stalledEarly = stalledEarly || watch.Stalled(start + milliseconds(t));
      if (t <= c.untilMs) watch.Add(c.bytes, start + milliseconds(t));
    }
    EXPECT_EQ(watch.Stalled(start + milliseconds(c.atMs)), c.stalled);
    EXPECT_FALSE(!c.stalled && stalledEarly) << "stalled before the end";
  }
}

}  // namespace
