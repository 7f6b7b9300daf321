/*
 * Checks scorch_platforms, which counts each contact of the flame shot (shots[1]) with a platform
 * whose row lies exactly 12 pixels below it, with the shot's x inside x1..x2 and both ends
 * included. A contact that finds scorch_ticks already at 200 does not count past it: it resets the
 * count to 0 and moves the platform's kind one step, from icy to plain or from plain to burning,
 * while burning stays burning. Rows and spans never change.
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

// Kinds as floats, the form that kinds_after holds and that Platform::kind is compared with.
constexpr float kPlain = PlatformKind::plain;
constexpr float kIcy = PlatformKind::icy;
constexpr float kBurning = PlatformKind::burning;

TEST(Scorch, ChangesTheKindAtTheContactThatTakesTheCountAbove200) {
    struct Case {
        const char* name;
        float ticks_before;
        std::vector<PlacedPlatform> platforms;
        float shot_x, shot_y;
        float ticks_after;
        std::vector<float> kinds_after;  // of the platforms named, in order
    };
    // Row 100, span 50..150, len 100, so the contact point is y 88, for example the shot at (100,
    // 88).
    const Platform icy = {100, 50, 150, 100, kIcy};
    const Platform plain = {100, 50, 150, 100, kPlain};
    const Platform burning = {100, 50, 150, 100, kBurning};
    // Platform 0 sits at row 21 over 150..250 with len 0, so its contact row is y 9, and it
    // scorches like any other platform.
    const Platform platform0 = {21, 150, 250, 0, kPlain};
    // In the two-platform cases, the contact with platform 7 comes before the one with platform 3.
    // From 199, platform 7 takes the count to 200 and platform 3 then changes. From 200, platform
    // 7 changes and platform 3 counts from 0 to 1.
    const std::vector<Case> cases = {
        {"199 on ice", 199, {{5, icy}}, 100, 88, 200, {kIcy}},
        {"200 on ice", 200, {{5, icy}}, 100, 88, 0, {kPlain}},
        {"199 on a plain platform", 199, {{5, plain}}, 100, 88, 200, {kPlain}},
        {"200 on a plain platform", 200, {{5, plain}}, 100, 88, 0, {kBurning}},
        {"200 on a burning platform", 200, {{5, burning}}, 100, 88, 0, {kBurning}},
        {"at x1", 10, {{5, icy}}, 50, 88, 11, {kIcy}},
        {"at x2", 10, {{5, icy}}, 150, 88, 11, {kIcy}},
        {"left of x1", 10, {{5, icy}}, 49, 88, 10, {kIcy}},
        {"right of x2", 10, {{5, icy}}, 151, 88, 10, {kIcy}},
        {"11 above the line", 10, {{5, icy}}, 100, 89, 10, {kIcy}},
        {"13 above the line", 10, {{5, icy}}, 100, 87, 10, {kIcy}},
        {"a platform of length 0", 200, {{5, {100, 70, 70, 0, kIcy}}}, 70, 88, 0, {kPlain}},
        {"next to a platform of length 0", 200, {{5, {100, 70, 70, 0, kIcy}}}, 71, 88, 200, {kIcy}},
        {"platform 0 at its left end", 200, {{0, platform0}}, 150, 9, 0, {kBurning}},
        {"platform 0 at its right end", 200, {{0, platform0}}, 250, 9, 0, {kBurning}},
        {"the never-fired flame at (0, 0)", 3, {{9, {12, 0, 40, 40, kIcy}}}, 0, 0, 4, {kIcy}},
        {"two platforms from 199", 199, {{7, plain}, {3, plain}}, 100, 88, 0, {kPlain, kBurning}},
        {"two platforms from 200", 200, {{7, plain}, {3, plain}}, 100, 88, 1, {kBurning, kPlain}},
        {"two platforms from 200, the first burning",
         200,
         {{7, burning}, {3, icy}},
         100,
         88,
         1,
         {kBurning, kIcy}},
        {"two platforms on different rows",
         200,
         {{7, plain}, {3, {101, 50, 150, 100, kIcy}}},
         100,
         88,
         0,
         {kBurning, kIcy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        lay_out(world, c.platforms);
        world.state.counters.scorch_ticks = c.ticks_before;
        // Landed, with its enemy absent: the position alone counts.
        world.state.shots[1] = {c.shot_x, c.shot_y, 0};
        world.state.enemies[1].active = 12;
        world.game.scorch_platforms();
        EXPECT_EQ(world.state.counters.scorch_ticks, c.ticks_after);
        for (std::size_t i = 0; i < c.platforms.size(); ++i) {
            const Platform& after = world.state.platforms[c.platforms[i].index];
            const Platform& before = c.platforms[i].platform;
            EXPECT_EQ(after.kind, c.kinds_after[i]) << "platform " << c.platforms[i].index;
            // Only the kind may change; the row and the span stay as they were.
            EXPECT_EQ(after.y, before.y);
            EXPECT_EQ(after.x1, before.x1);
            EXPECT_EQ(after.x2, before.x2);
        }
    }
}

// The shot stays on the platform, so the count reaches 200 after contact 200. Contact 201 turns
// ice to plain, and the next 201 contacts end at 402 with fire. The 603rd contact only resets the
// count, since burning stays burning.
TEST(Scorch, TurnsIceIntoPlainAtThe201stContactAndFireAtThe402nd) {
    World world;
    lay_out(world, {{4, {100, 50, 150, 100, kIcy}}});
    world.state.shots[1] = {100, 88, 1};
    std::vector<std::pair<int, float>> changes;
    float kind = kIcy;
    for (int contact = 1; contact <= 700; ++contact) {
        world.game.scorch_platforms();
        if (world.state.platforms[4].kind != kind) {
            kind = world.state.platforms[4].kind;
            changes.emplace_back(contact, kind);
        }
        EXPECT_LE(world.state.counters.scorch_ticks, 200);
        if (contact == 603) {
            EXPECT_EQ(world.state.counters.scorch_ticks, 0);
        }
    }
    const std::vector<std::pair<int, float>> expected = {{201, kPlain}, {402, kBurning}};
    EXPECT_EQ(changes, expected);
}

// The flame and the circle both touch row 100 at (100, 88). Once sink_platforms moves the row to
// 101, the flame is 13 above it, so the second scorch call finds no contact and the count stays at
// 1.
TEST(Scorch, SeesASunkPlatformAtItsNewHeightFromTheNextFrameOn) {
    World world;
    lay_out(world, {{5, {100, 50, 150, 100, kIcy}}});
    world.state.shots[1] = {100, 88, 0};
    world.state.shots[2] = {100, 88, 0};
    world.game.scorch_platforms();
    world.game.sink_platforms();
    EXPECT_EQ(world.state.platforms[5].y, 101);
    world.game.scorch_platforms();
    EXPECT_EQ(world.state.counters.scorch_ticks, 1);
}

}  // namespace
}  // namespace ledges::game
