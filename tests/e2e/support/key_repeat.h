#pragma once

#include <chrono>
#include <string>

namespace ledges::testing {

// Sets how a key held down repeats on the X server of the display: first
// after the delay, then once every interval. Throws std::runtime_error when
// the display does not open or the server has no keyboard extension.
void set_key_repeat(const std::string& display, std::chrono::milliseconds delay,
                    std::chrono::milliseconds interval);

}  // namespace ledges::testing
