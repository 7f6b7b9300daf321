#include <cmath>

#include <gtest/gtest.h>

#include "game/game.h"
#include "logging_platform.h"

namespace ledges::game {
namespace {

using testing::LoggingPlatform;

constexpr double kStep = 1.0 / 16777216.0;  // 2^-24, the generator's grain
constexpr double kLargestR = 1.0 - kStep;

struct DrawCase {
    double r;
    float n;
    float expected;
};

// r * n formed exactly, rounded to float (ties to even), then floored.
TEST(RandomBelow, RoundsTheExactProductToFloatBeforeTheFloor) {
    const DrawCase cases[] = {
        {0, 300, 0},
        {0.5, 2, 1},
        {0.5 - kStep, 2, 0},
        {kLargestR, 2, 1},
        // The largest r gives n - 1 for every n the game uses.
        {kLargestR, 200, 199},
        {kLargestR, 300, 299},
        {kLargestR, 500, 499},
        {kLargestR, 600, 599},
        {kLargestR, 800, 799},
        {kLargestR, 1000, 999},
        {kLargestR, 7000, 6999},
    };
    for (const DrawCase& c : cases) {
        LoggingPlatform platform;
        platform.randoms = {c.r};
        Game game(platform);
        EXPECT_EQ(game.random_below(c.n), c.expected) << "r " << c.r << " n " << c.n;
    }
}

// Between 4096 and 8192 floats lie 2^-11 apart. A product exactly half a
// step below a whole number k is a tie, which goes to the even neighbour k:
// the float rounding, not the exact product, decides the floor.
TEST(RandomBelow, ProductHalfAFloatStepUnderAWholeNumberRoundsUpToIt) {
    double tie_r = -1;
    for (long long m = 16777215; m > 9000000; --m) {
        const double product = static_cast<double>(m) * kStep * 7000.0;
        if (product > 4096 && std::ceil(product) - product == 1.0 / 4096.0) {
            tie_r = static_cast<double>(m) * kStep;
            break;
        }
    }
    ASSERT_GT(tie_r, 0);
    LoggingPlatform platform;
    platform.randoms = {tie_r};
    Game game(platform);
    EXPECT_EQ(game.random_below(7000), static_cast<float>(std::ceil(tie_r * 7000.0)));
}

TEST(RandomBelow, EveryDrawReadsTheClockAndReseedsDirectlyBeforeIt) {
    LoggingPlatform platform(43200, 0);
    Game game(platform);
    game.random_below(300);
    game.random_below(2);
    const std::vector<std::string> expected = {
        "seconds_since_midnight", "seed_random 43200", "next_random",
        "seconds_since_midnight", "seed_random 43200", "next_random",
    };
    EXPECT_EQ(platform.log, expected);
}

}  // namespace
}  // namespace ledges::game
