#pragma once

#include <ctime>

#include "platform/clock.h"

namespace ledges::platform {

// The local time of day of one wall-clock instant, fraction of a second included.
double local_time_of_day(const timespec& wall);

// Seconds since local midnight in whole ticks. The base is one reading of the
// local time of day at start-up; from then on the monotonic clock carries it,
// so setting the wall clock during a run moves nothing, and it wraps to 0 at
// midnight as a time of day does.
class LocalClock {
  public:
    // Takes the base now.
    LocalClock();

    double seconds_since_midnight() const;

  private:
    double base_time_of_day_ = 0.0;
    timespec base_monotonic_{};
};

}  // namespace ledges::platform
