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

double whole_ticks(double seconds) {
    return std::round(seconds * kTicksPerSecond);
}

// However long the sleep really lasts, the clock moves on by the whole
// ticks that the time between the two readings holds, give or take the one
// that each reading may sit in.
TEST(LocalClockTest, ReadsWholeTicksOfTheDayAndMovesOn) {
    using Steady = std::chrono::steady_clock;
    const LocalClock clock;
    const auto before_first = Steady::now();
    const double first = clock.seconds_since_midnight();
    const auto after_first = Steady::now();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, kSecondsPerDay);
    EXPECT_NEAR(first * kTicksPerSecond, whole_ticks(first), 1e-6);

    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const auto before_later = Steady::now();
    const double later = clock.seconds_since_midnight();
    const auto after_later = Steady::now();
    // Unless midnight passed meanwhile.
    if (later > first) {
        const double shortest = std::chrono::duration<double>(before_later - after_first).count();
        const double longest = std::chrono::duration<double>(after_later - before_first).count();
        const double ticks = whole_ticks(later) - whole_ticks(first);
        EXPECT_GE(ticks, std::floor(shortest * kTicksPerSecond) - 1) << shortest << " s";
        EXPECT_LE(ticks, std::ceil(longest * kTicksPerSecond) + 1) << longest << " s";
    }
}

}  // namespace
}  // namespace ledges::platform
