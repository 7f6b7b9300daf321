#include "platform/clock.h"

#include <gtest/gtest.h>

namespace ledges::platform {
namespace {

// Whole ticks of the day: the reading floors to the last tick and starts
// again at 0 at midnight.
TEST(ClockReading, FloorsToWholeTicksOfTheDay) {
    struct Case {
        double seconds;
        double ticks;
    };
    const Case cases[] = {
        {0.0, 0},     {0.05, 0},     {0.055, 1},    {1.0, 18}, {3600.0, 65520}, {86399.99, 1572479},
        {86400.0, 0}, {86400.06, 1}, {172800.5, 9},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.seconds);
        EXPECT_EQ(clock_reading(test.seconds), test.ticks / kTicksPerSecond);
    }
}

}  // namespace
}  // namespace ledges::platform
