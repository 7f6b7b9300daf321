#include "platform/desktop/local_clock.h"

namespace ledges::platform {

namespace {

double seconds_between(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) * 1e-9;
}

}  // namespace

double local_time_of_day(const timespec& wall) {
    std::tm local{};
    localtime_r(&wall.tv_sec, &local);
    const int whole = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<double>(whole) + static_cast<double>(wall.tv_nsec) * 1e-9;
}

// Both readings are taken back to back, so the base needs no wait for the
// wall clock's second to change.
LocalClock::LocalClock() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &base_monotonic_);
    base_time_of_day_ = local_time_of_day(wall);
}

double LocalClock::seconds_since_midnight() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = base_time_of_day_ + seconds_between(base_monotonic_, now);
    return clock_reading(seconds);
}

}  // namespace ledges::platform
