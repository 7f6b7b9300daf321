/*
 * Tests update_boots, which at level count 40 places the boots at 200, 14, draws them each frame
 * and gives them to a player inside their box. At 41 the count starts a new cycle and the boots
 * are cleared, and before 40 nothing changes. Each test sets up state on the World fixture and
 * calls the game directly. One test runs a whole frame instead.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world_fixture.h"

namespace ledges::game {
namespace {

using testing::lit_pixels;
using testing::page_shows;
using testing::World;

// Five columns by six rows, with '1' lit: 4 × 2 + 2 × 5 = 18 lit pixels, which matches the
// lit_pixels check.
const std::vector<std::string> kBootAt200And14 = {
    "11...",  //
    "11...",  //
    "11...",  //
    "11...",  //
    "11111",  //
    "11111",
};

TEST(Boots, AreOfferedAndDrawnAtTheirFixedPointInEveryFrameOfLevel40) {
    World world;
    world.state.counters.level_count = 40;
    // x 400 is outside the boots' box, so they stay offered.
    world.state.player = {.x = 400, .y = 100};
    // Three frames show the boots are placed and drawn again in every frame, not only the first.
    for (int frame = 1; frame <= 3; ++frame) {
        world.clear_page();
        world.game.update_boots();
        EXPECT_EQ(world.state.boots.on, 1);
        EXPECT_EQ(world.state.boots.placed, 1);
        EXPECT_EQ(world.state.boots.x, 200);
        EXPECT_EQ(world.state.boots.y, 14);
        EXPECT_TRUE(page_shows(world, 200, 14, kBootAt200And14));
        EXPECT_EQ(lit_pixels(world), 18);
    }
    EXPECT_EQ(world.state.counters.level_count, 40);
    EXPECT_EQ(world.state.player.has_boots, 0);
}

TEST(Boots, AreTakenWithinTheirBoxOnly) {
    struct Case {
        float player_x, player_y;
        bool taken;
    };
    // Each edge is tried on both sides: the box spans x 200 to 209 and y 5 to 18, inclusive.
    // Points at 199, 210, 4 and 19 miss; corners 200, 5 and 209, 18 hit.
    const std::vector<Case> cases = {
        {199, 9, false}, {200, 9, true},  {209, 9, true},  {210, 9, false},
        {205, 4, false}, {205, 5, true},  {205, 18, true}, {205, 19, false},
        {200, 5, true},  {209, 18, true}, {199, 5, false}, {210, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.player_x)) + ", " +
                     std::to_string(static_cast<int>(c.player_y)));
        World world;
        world.state.counters.level_count = 40;
        world.state.player = {.x = c.player_x, .y = c.player_y};
        world.game.update_boots();
        EXPECT_EQ(world.state.player.has_boots, c.taken ? 1 : 0);
        EXPECT_EQ(world.state.boots.on, c.taken ? 0 : 1);
        EXPECT_EQ(world.state.boots.placed, c.taken ? 0 : 1);
        // Drawn in the frame of taking too.
        EXPECT_TRUE(page_shows(world, 200, 14, kBootAt200And14));
    }
}

TEST(Boots, StayOfferedAfterBeingTakenUntilTheCycleEnds) {
    World world;
    world.state.counters.level_count = 40;
    world.state.player = {.x = 205, .y = 9};
    world.game.update_boots();
    EXPECT_EQ(world.state.player.has_boots, 1);
    EXPECT_EQ(world.state.boots.on, 0);

    // The frame after taking: boots.on is 0, yet the boots are still drawn.
    world.clear_page();
    world.game.update_boots();
    EXPECT_EQ(world.state.player.has_boots, 1);
    EXPECT_TRUE(page_shows(world, 200, 14, kBootAt200And14));

    // The first frame of the 41st level: the counter starts a new cycle and
    // the boots are gone before anything is tested or drawn.
    world.state.counters.level_count = 41;
    world.state.player.has_boots = 0;
    world.state.boots = {1, 1, 200, 14};
    world.clear_page();
    world.game.update_boots();
    // Called with 41, update_boots sets the count to 1 and clears everything, and lit_pixels of 0
    // shows nothing was drawn.
    EXPECT_EQ(world.state.counters.level_count, 1);
    EXPECT_EQ(world.state.boots.on, 0);
    EXPECT_EQ(world.state.boots.placed, 0);
    EXPECT_EQ(world.state.player.has_boots, 0);
    EXPECT_EQ(lit_pixels(world), 0);
}

TEST(Boots, AreGoneInTheFirstWholeFrameOfThe41stLevel) {
    World world;
    // Goes through start_game, start_level and run_frame rather than calling update_boots alone. A
    // count of 40 before the level reads 1 after one frame.
    world.game.start_game();
    world.state.counters.level_count = 40;
    world.state.boots = {1, 1, 200, 14};
    // Keeps the player off the boots.
    world.state.player.x = 400;
    world.game.start_level();
    ASSERT_EQ(world.game.run_frame(), FrameEnd::polled);
    EXPECT_EQ(world.state.counters.level_count, 1);
    EXPECT_EQ(world.state.boots.on, 0);
    EXPECT_EQ(world.state.boots.placed, 0);
    // A whole frame draws other things too, so only the boots' 5 by 6 area is checked for pixels
    // of value 1.
    for (int y = 14; y <= 19; ++y) {
        for (int x = 200; x <= 204; ++x) {
            EXPECT_NE(world.pixel(x, y), 1) << x << ", " << y;
        }
    }
}

TEST(Boots, DoNothingAtAllBeforeLevel40) {
    // 39 is the last count below the threshold.
    for (const float level : {1.0F, 2.0F, 39.0F}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(level)));
        World world;
        world.state.counters.level_count = level;
        world.state.player = {.x = 205, .y = 9};
        world.game.update_boots();
        EXPECT_EQ(world.state.counters.level_count, level);
        EXPECT_EQ(world.state.boots.on, 0);
        EXPECT_EQ(world.state.boots.placed, 0);
        // x and y stay 0: the boots are not even placed.
        EXPECT_EQ(world.state.boots.x, 0);
        EXPECT_EQ(world.state.boots.y, 0);
        EXPECT_EQ(world.state.player.has_boots, 0);
        EXPECT_EQ(lit_pixels(world), 0);
    }
}

// The player falls one unit per call down the box's right edge at x 209. y 1 to 4 miss; the call
// at y 5 takes the boots, the loop then moves y to 6 and stops.
TEST(Boots, AreTakenOnTheWayDownAsTheFallingPlayerReachesY5) {
    World world;
    world.state.counters.level_count = 40;
    world.state.player = {.x = 209, .y = 1};
    while (world.state.player.has_boots == 0 && world.state.player.y < 30) {
        world.game.update_boots();
        world.state.player.y += 1;
    }
    EXPECT_EQ(world.state.player.y, 6);
}

}  // namespace
}  // namespace ledges::game
