#pragma once

#include <cmath>

namespace ledges::platform {

// The game's clock changes 18.2 times a second, as the PC timer did, and
// starts again at 0 at midnight, as a time of day does.
inline constexpr double kTicksPerSecond = 18.2;
inline constexpr double kSecondsPerDay = 86400.0;

// A time in seconds as the clock shows it: taken within the day, then
// floored to its last whole tick. Replays depend on this reading to the last
// bit: keep the order of the operations as it stands.
inline double clock_reading(double seconds) {
    return std::floor(std::fmod(seconds, kSecondsPerDay) * kTicksPerSecond) / kTicksPerSecond;
}

}  // namespace ledges::platform
