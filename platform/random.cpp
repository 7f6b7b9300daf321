/*
 * A 24-bit linear congruential generator, where seed rewrites the middle bits and next advances
 * the state and scales it into [0, 1).
 */
#include "platform/random.h"

#include <bit>

namespace ledges::platform {

namespace {

constexpr std::uint32_t kStateMask = 0xFFFFFF;
constexpr std::uint64_t kMultiplier = 16598013;
constexpr std::uint64_t kIncrement = 12820163;
constexpr double kStateRange = 16777216.0;  // 2^24

}  // namespace

void RandomGenerator::seed(double seed) {
    auto folded = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(seed) >> 32);
    folded ^= folded >> 16;
    state_ = (state_ & 0xFF) | ((folded & 0xFFFF) << 8);
}

double RandomGenerator::next() {
    // The product is under 2^48 in 64 bits, so nothing is lost before the mask keeps the low 24
    // bits.
    state_ = static_cast<std::uint32_t>((state_ * kMultiplier + kIncrement) & kStateMask);
    return static_cast<double>(state_) / kStateRange;
}

}  // namespace ledges::platform
