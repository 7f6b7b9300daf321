/*
 * Checks sink_platforms, which counts each contact of the circle shot (shots[2]) with a platform
 * other than platform 0 whose row lies 12 pixels below it, within x1..x2 and with both ends
 * included. A contact made with sink_latch at 0 pushes that platform down one pixel and sets the
 * latch and sink_ticks to 1. Later contacts only count, and the one that finds sink_ticks at 49
 * clears both to 0 without a push, so a push comes every 50 contacts. Only y ever changes.
 */
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world_fixture.h"

namespace ledges::game {
namespace {

using testing::lay_out;
using testing::PlacedPlatform;
using testing::World;

TEST(Sink, PushesAtTheFirstContactOfACycleAndCountsEveryContact) {
    struct Case {
        const char* name;
        // Between calls these are either both 0, or latch 1 with a count from 1 to 49.
        float latch_before, ticks_before;
        std::vector<PlacedPlatform> platforms;
        float shot_x, shot_y;
        float latch_after, ticks_after;
        std::vector<float> pushes;  // pixels each platform named went down
    };
    const Platform icy = {100, 50, 150, 100, PlatformKind::icy};
    // At its fixed place, platform 0's contact at (200, 9) changes neither the counters nor its
    // row, while platform 1 on the same row is pushed.
    const Platform platform0 = {21, 150, 250, 0, PlatformKind::plain};
    // With two platforms, slot 9 is met before slot 4. From ready, 9 is pushed and 4 only counts
    // to 2. From 49, the contact with 9 closes the cycle and the contact with 4 opens the next one
    // with a push.
    const std::vector<Case> cases = {
        {"the first contact of a game", 0, 0, {{5, icy}}, 100, 88, 1, 1, {1}},
        {"a latched contact", 1, 1, {{5, icy}}, 100, 88, 1, 2, {0}},
        {"the 49th contact", 1, 48, {{5, icy}}, 100, 88, 1, 49, {0}},
        {"the 50th contact clears the latch and pushes nothing",
         1,
         49,
         {{5, icy}},
         100,
         88,
         0,
         0,
         {0}},
        {"at x1", 0, 0, {{5, icy}}, 50, 88, 1, 1, {1}},
        {"at x2", 0, 0, {{5, icy}}, 150, 88, 1, 1, {1}},
        {"left of x1", 0, 0, {{5, icy}}, 49, 88, 0, 0, {0}},
        {"right of x2", 0, 0, {{5, icy}}, 151, 88, 0, 0, {0}},
        {"11 above the line", 0, 0, {{5, icy}}, 100, 89, 0, 0, {0}},
        {"13 above the line", 0, 0, {{5, icy}}, 100, 87, 0, 0, {0}},
        {"platform 0 never sinks", 0, 0, {{0, platform0}}, 200, 9, 0, 0, {0}},
        {"platform 0 and another on one row",
         0,
         0,
         {{0, platform0}, {1, {21, 100, 300, 200, 0}}},
         200,
         9,
         1,
         1,
         {0, 1}},
        {"the never-fired circle at (0, 0)", 0, 0, {{9, {12, 0, 40, 40, 0}}}, 0, 0, 1, 1, {1}},
        {"below the page", 0, 0, {{13, {400, 0, 600, 600, 0}}}, 300, 388, 1, 1, {1}},
        {"two platforms, ready", 0, 0, {{9, icy}, {4, icy}}, 100, 88, 1, 2, {1, 0}},
        {"two platforms, latched", 1, 10, {{9, icy}, {4, icy}}, 100, 88, 1, 12, {0, 0}},
        {"two platforms, the first contact the 50th",
         1,
         49,
         {{9, icy}, {4, icy}},
         100,
         88,
         1,
         1,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        lay_out(world, c.platforms);
        world.state.counters.sink_latch = c.latch_before;
        world.state.counters.sink_ticks = c.ticks_before;
        // Landed, with its enemy absent: the position alone counts.
        world.state.shots[2] = {c.shot_x, c.shot_y, 0};
        world.state.enemies[2].active = 12;
        world.game.sink_platforms();
        EXPECT_EQ(world.state.counters.sink_latch, c.latch_after);
        EXPECT_EQ(world.state.counters.sink_ticks, c.ticks_after);
        for (std::size_t i = 0; i < c.platforms.size(); ++i) {
            const Platform& after = world.state.platforms[c.platforms[i].index];
            const Platform& before = c.platforms[i].platform;
            // Sinking raises y by the push, so the platform's contact row moves from y 88 to 89.
            EXPECT_EQ(after.y, before.y + c.pushes[i]) << "platform " << c.platforms[i].index;
            EXPECT_EQ(after.x1, before.x1);
            EXPECT_EQ(after.x2, before.x2);
            EXPECT_EQ(after.len, before.len);
            EXPECT_EQ(after.kind, before.kind);
        }
    }
}

// Each frame the shot sits 12 above the platform's current row, so every call is a contact.
// Contact 1 pushes, 2 to 49 only count, 50 clears the cycle and 51 pushes again.
TEST(Sink, PushesAtThe1st51stAnd101stContacts) {
    World world;
    lay_out(world, {{6, {100, 50, 150, 100, PlatformKind::plain}}});
    std::vector<int> pushes;
    for (int contact = 1; contact <= 151; ++contact) {
        // The circle follows the platform down, as it follows a player on it.
        const float y = world.state.platforms[6].y;
        world.state.shots[2] = {120, y - 12, 1};
        world.game.sink_platforms();
        if (world.state.platforms[6].y != y) {
            pushes.push_back(contact);
        }
        const GameCounters& counters = world.state.counters;
        // The latch and the count go to 0 together and are set together.
        EXPECT_EQ(counters.sink_latch == 0, counters.sink_ticks == 0);
        EXPECT_LE(counters.sink_ticks, 49);
    }
    EXPECT_EQ(pushes, (std::vector<int>{1, 51, 101, 151}));
}

// The first call moves the row from 100 to 101 while the shot stays at y 88. Calls 2 to 5 are then
// 13 above the row and touch nothing, which leaves one push and a count of 1.
TEST(Sink, AContactEndsWhenTheShotStaysOnTheOldLine) {
    World world;
    lay_out(world, {{6, {100, 50, 150, 100, PlatformKind::plain}}});
    world.state.shots[2] = {120, 88, 1};
    for (int frame = 1; frame <= 5; ++frame) {
        world.game.sink_platforms();
    }
    EXPECT_EQ(world.state.platforms[6].y, 101);
    EXPECT_EQ(world.state.counters.sink_latch, 1);
    EXPECT_EQ(world.state.counters.sink_ticks, 1);
}

}  // namespace
}  // namespace ledges::game
