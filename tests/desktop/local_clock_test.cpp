#include "platform/desktop/local_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace ledges::platform {
namespace {

class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", old_.c_str(), 1);
        }
        tzset();
    }

  private:
    std::string old_;
};

TEST(LocalClockTest, TimeOfDayIsLocalWithItsFraction) {
    // 2001-09-09 01:46:40 UTC and a quarter second.
    const timespec wall{1'000'000'000, 250'000'000};
    {
        const TimeZone zone("UTC0");
        EXPECT_DOUBLE_EQ(local_time_of_day(wall), 1 * 3600 + 46 * 60 + 40.25);
    }
    {
        const TimeZone zone("XST-2");  // two hours east
        EXPECT_DOUBLE_EQ(local_time_of_day(wall), 3 * 3600 + 46 * 60 + 40.25);
    }
    {
        const TimeZone zone("XST5");  // five hours west: the evening before
        EXPECT_DOUBLE_EQ(local_time_of_day(wall), 20 * 3600 + 46 * 60 + 40.25);
    }
}

TEST(LocalClockTest, ReadsWholeTicksOfTheDayAndMovesOn) {
    const LocalClock clock;
    const double first = clock.seconds_since_midnight();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, kSecondsPerDay);
    const double ticks = first * kTicksPerSecond;
    EXPECT_NEAR(ticks, std::round(ticks), 1e-6);

    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const double later = clock.seconds_since_midnight();
    // Two ticks or three, unless midnight passed meanwhile.
    if (later > first) {
        EXPECT_NEAR(later - first, 2.5 / kTicksPerSecond, 1.0 / kTicksPerSecond);
    }
}

}  // namespace
}  // namespace ledges::platform
