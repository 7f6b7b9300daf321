/*
 * Checks start_level, which clears the screen, puts platform 0 back at its fixed start place and
 * draws platforms 1 to 13 at random. Each of the 52 random draws reads the clock, reseeds the
 * generator and takes one value, in the order y, x1, len, kind for each platform. One test pins
 * layouts for fixed clocks. One feeds known values through LoggingPlatform and checks the call
 * order and scaling. One checks that nothing besides the platforms and the level count changes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/game.h"
#include "logging_platform.h"
#include "state_numbers.h"

namespace ledges::game {
namespace {

using testing::LoggingPlatform;
using testing::numbers_of;

struct LayoutCase {
    double clock;
    std::size_t index;
    Platform expected;  // y, x1, x2, len, kind
};

// With a clock that never moves, the layout follows from the clock reading
// and the generator's start state alone.
TEST(StartLevel, GivesTheKnownLayoutsForAStandingClock) {
    // Each case builds a fresh platform and game, so one case's draws cannot affect the next.
    const LayoutCase cases[] = {
        {0, 1, {229, 340, 478, 138, PlatformKind::icy}},
        {0, 2, {201, 246, 474, 228, PlatformKind::icy}},
        {43200, 1, {165, 233, 307, 74, PlatformKind::icy}},
    };
    for (const LayoutCase& c : cases) {
        platform::HeadlessPlatform platform(c.clock, 0);
        Game game(platform);
        game.start_game();
        // start_game runs first here, as it does before the first level.
        game.start_level();
        const Platform& p = game.state.platforms[c.index];
        SCOPED_TRACE("clock " + std::to_string(c.clock) + " platform " + std::to_string(c.index));
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.x1, c.expected.x1);
        EXPECT_EQ(p.len, c.expected.len);
        EXPECT_EQ(p.kind, c.expected.kind);
        EXPECT_EQ(p.x2, c.expected.x2);
    }
}

// The 52 draws go platform by platform in the field order y, x1, len, kind,
// each with its own clock read and reseed, after the clear.
TEST(StartLevel, DrawsTheFieldsInTheirOrderEachAfterItsOwnReseed) {
    LoggingPlatform platform;
    for (int i = 0; i < 52; ++i) {
        // Draw i gets (i + 1) / 64, so each expected field can be worked out by hand.
        platform.randoms.push_back((i + 1) / 64.0);
    }
    Game game(platform);
    game.start_level();

    // One clear, then three calls for each of the 52 draws.
    ASSERT_EQ(platform.log.size(), 1u + 52u * 3u);
    EXPECT_EQ(platform.log[0], "clear_screen");
    for (std::size_t draw = 0; draw < 52; ++draw) {
        EXPECT_EQ(platform.log[1 + 3 * draw], "seconds_since_midnight");
        EXPECT_EQ(platform.log[2 + 3 * draw], "seed_random 0");
        EXPECT_EQ(platform.log[3 + 3 * draw], "next_random");
    }
    for (std::size_t i = 1; i <= 13; ++i) {
        // For example, platform 1 has base 0. Then y is floor(1/64·300) = 4, x1 is floor(2/64·500)
        // = 15, len is floor(3/64·300) = 14, kind is floor(4/64·2) = 0, and x2 is 29.
        const double base = static_cast<double>(4 * (i - 1));
        const Platform& p = game.state.platforms[i];
        SCOPED_TRACE("platform " + std::to_string(i));
        EXPECT_EQ(p.y, std::floor((base + 1) / 64.0 * 300));
        EXPECT_EQ(p.x1, std::floor((base + 2) / 64.0 * 500));
        EXPECT_EQ(p.len, std::floor((base + 3) / 64.0 * 300));
        EXPECT_EQ(p.kind, std::floor((base + 4) / 64.0 * 2));
        EXPECT_EQ(p.x2, p.x1 + p.len);
    }
}

TEST(StartLevel, ChangesOnlyThePlatformsAndTheLevelCount) {
    LoggingPlatform platform;
    Game game(platform);
    GameState& s = game.state;
    // Every other part of the state is set away from its default, so any change start_level made
    // to it would show in the comparison.
    s.player = {123, 1, 55, 5, 1, 2, 7, 4, 1, 100, 1, 200, 1};
    s.enemies[1] = {1, 1, 2, 300, 40};
    s.shots[2] = {10, 20, 1};
    s.bullet = {1, 3, 50, 60};
    s.pickups[0] = {1, 1, 400, 250};
    s.boots = {1, 1, 200, 14};
    s.counters = {40, 17, 150, 1, 33, 0, {}};
    // A scorched start platform and a sunk one from the last level.
    s.platforms[0].kind = PlatformKind::burning;
    s.platforms[0].len = 9;
    s.platforms[5] = {400, 10, 20, 10, PlatformKind::burning};
    const GameState before = s;

    game.start_level();

    // Copying back the two parts start_level may change leaves numbers_of to compare everything
    // else.
    GameState unchanged = s;
    unchanged.platforms = before.platforms;
    unchanged.counters.level_count = before.counters.level_count;
    EXPECT_EQ(numbers_of(unchanged), numbers_of(before));
    // The level count goes from 40 to 41.
    EXPECT_EQ(s.counters.level_count, 41);
    EXPECT_EQ(s.platforms[0].y, 21);
    EXPECT_EQ(s.platforms[0].x1, 150);
    EXPECT_EQ(s.platforms[0].x2, 250);
    EXPECT_EQ(s.platforms[0].kind, PlatformKind::plain);
    EXPECT_EQ(s.platforms[0].len, 9) << "platform 0 has no length to set";
    for (std::size_t i = 1; i <= 13; ++i) {
        const Platform& p = s.platforms[i];
        EXPECT_TRUE(p.kind == PlatformKind::plain || p.kind == PlatformKind::icy);
        // Burning platform 5 is drawn again like any other, so its old kind and length do not
        // survive.
        EXPECT_EQ(p.x2, p.x1 + p.len);
    }
}

}  // namespace
}  // namespace ledges::game
