/*
 * Checks the 24-bit random generator and the platform calls that pass through to it. next() steps
 * the state and returns the new state divided by kStateRange. seed() rewrites bits 8 to 23 from
 * the seed and leaves bits 0 to 7 alone. Exact states are compared, so any change to the step or
 * the seeding shows.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/headless_platform.h"
#include "platform/random.h"

namespace ledges::platform {
namespace {

// This is 2^24, so a draw times kStateRange gives back the state exactly.
constexpr double kStateRange = 16777216.0;

TEST(RandomGenerator, StartsAt327680AndStepsTheCongruence) {
    RandomGenerator random;
    EXPECT_EQ(random.state(), 327680u);
    for (const std::uint32_t expected : {11837123u, 8949370u, 9722709u}) {
        const double r = random.next();
        EXPECT_EQ(random.state(), expected);
        EXPECT_EQ(r, expected / kStateRange);
    }
}

TEST(RandomGenerator, ReseedWithZeroThenDrawGives12820163) {
    RandomGenerator random;
    random.seed(0.0);
    EXPECT_EQ(random.state(), 0u);
    EXPECT_EQ(random.next(), 12820163 / kStateRange);
    EXPECT_EQ(random.state(), 12820163u);
}

// Bits 8 to 23 take the low half of the folded upper word of the double;
// bits 0 to 7 stay as they were.
TEST(RandomGenerator, ReseedReplacesBits8To23) {
    struct Case {
        double seed;
        std::uint32_t state;  // from 0x000042
    };
    const Case cases[] = {
        {43200.0, 0x58E542}, {43200.494505494506, 0x58EA42}, {1.0 / 18.2, 0x1E6E42},
        {86399.9, 0x570B42}, {12345.678, 0x5C1E42},
    };
    for (const Case c : cases) {
        RandomGenerator random;
        // The low byte 0x42 marks bits 0 to 7, so each case shows that it survives seeding.
        random.set_state(0x000042);
        random.seed(c.seed);
        EXPECT_EQ(random.state(), c.state) << c.seed;
    }
    RandomGenerator random;
    random.set_state(0xABCDEF);
    // The low byte 0xEF survives: the result is the 0x58E542 case with 0x42 replaced by 0xEF.
    random.seed(43200.0);
    EXPECT_EQ(random.state(), 0x58E5EFu);
}

TEST(RandomGenerator, DrawsMultiplesOf2ToTheMinus24BelowOne) {
    RandomGenerator random;
    random.set_state(0xFFFFFF);
    for (int i = 0; i < 100000; ++i) {
        const double r = random.next();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        ASSERT_EQ(r * kStateRange, static_cast<double>(random.state()));
    }
}

TEST(PlatformRandom, SeedsAndDrawsThroughTheGenerator) {
    HeadlessPlatform platform;
    platform.seed_random(43200.0);
    // The default state 327680 is 0x050000, with a low byte of 0. Seeding with 43200 therefore
    // gives 0x58E500 = 5825792, the same bits 8 to 23 as the 0x58E542 case.
    EXPECT_EQ(platform.random().state(), 5825792u);
    EXPECT_EQ(platform.next_random(), 9236419 / kStateRange);
}

}  // namespace
}  // namespace ledges::platform
