#pragma once

#include <cstdint>

namespace ledges::platform {

// The 24-bit linear congruential generator the game draws from.
class RandomGenerator {
  public:
    static constexpr std::uint32_t kStartState = 327680;

    // Replaces bits 8 to 23 of the state with the XOR-folded upper half of
    // the seed's 64-bit form; bits 0 to 7 carry over.
    void seed(double seed);
    // A multiple of 2^-24 in [0, 1).
    double next();

    std::uint32_t state() const { return state_; }
    void set_state(std::uint32_t state) { state_ = state & 0xFFFFFF; }

  private:
    std::uint32_t state_ = kStartState;
};

}  // namespace ledges::platform
