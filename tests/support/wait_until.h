#pragma once

#include <chrono>
#include <thread>

namespace ledges::testing {

// Waits for a condition, looking again every few milliseconds; false when
// the deadline passes first. Tests wait so for what the program must reach,
// with a deadline that only a hung program misses, never for a fixed time.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace ledges::testing
