/*
 * Checks update_bullet, the per-frame step of the player's single bullet, on a headless World.
 * Each test seats a Bullet {on, dir, x, y} and the three enemies in world.state, calls
 * update_bullet once or over several frames, then reads back the bullet, enemy hit points and
 * flags, the kill counter and the lit pixels of the page. The cases cover the one-pixel step,
 * limits that stop the bullet only when met exactly, the hit boxes, hits that go on after a kill,
 * several kills in one step, and how such kills meet the win test of check_end.
 */
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "world_fixture.h"

namespace ledges::game {
namespace {

using testing::lit_pixels;
using testing::page_shows;
using testing::World;

// Enemies far from every bullet of these tests, with hit points to spare.
void move_enemies_away(GameState& state) {
    // Each enemy gets {active 1, placed 1, hp 3, x 5000, y 5000}, the field order the designated
    // initialisers in enemies_test spell out; 5000 is beyond any point these bullets reach.
    for (std::size_t n = 0; n < 3; ++n) {
        state.enemies[n] = {1, 1, 3, 5000, 5000};
    }
}

TEST(Bullet, MovesOnePixelInItsDirectionAndStopsOnlyAtTheLimitsItMeetsExactly) {
    struct Case {
        const char* name;
        Bullet before;
        Bullet after;
    };
    // Directions 1 to 4 are left, right, up and down. The stop test looks at the position after
    // the step: x equal to -11 or 611, or y equal to -11 or 311, sets on and dir to 0 whatever the
    // direction, as "up at x 611" shows. A step from 611 to 612 never equals a limit, so that
    // bullet flies on for good.
    const std::vector<Case> cases = {
        {"left", {1, 1, 100, 50}, {1, 1, 99, 50}},
        {"right", {1, 2, 100, 50}, {1, 2, 101, 50}},
        {"up", {1, 3, 100, 50}, {1, 3, 100, 49}},
        {"down", {1, 4, 100, 50}, {1, 4, 100, 51}},
        {"left to x -11", {1, 1, -10, 50}, {0, 0, -11, 50}},
        {"up to y -11", {1, 3, 100, -10}, {0, 0, 100, -11}},
        {"right to x 611", {1, 2, 610, 50}, {0, 0, 611, 50}},
        {"down to y 311", {1, 4, 100, 310}, {0, 0, 100, 311}},
        {"fired up from y 312, its first step reaches 311", {1, 3, 200, 312}, {0, 0, 200, 311}},
        {"up at x 611", {1, 3, 611, 100}, {0, 0, 611, 99}},
        {"down at x -11", {1, 4, -11, 100}, {0, 0, -11, 101}},
        {"left along y 311", {1, 1, 300, 311}, {0, 0, 299, 311}},
        {"right along y -11", {1, 2, 300, -11}, {0, 0, 301, -11}},
        {"right from 611 flies on", {1, 2, 611, 50}, {1, 2, 612, 50}},
        {"right beyond the limit flies on", {1, 2, 900, 50}, {1, 2, 901, 50}},
        {"left from -11 flies on", {1, 1, -11, 50}, {1, 1, -12, 50}},
        {"down from 311 flies on", {1, 4, 100, 311}, {1, 4, 100, 312}},
        {"up from -16 flies on", {1, 3, 100, -16}, {1, 3, 100, -17}},
        {"off: nothing moves", {0, 2, 100, 50}, {0, 2, 100, 50}},
        {"on must be exactly 1", {2, 2, 100, 50}, {2, 2, 100, 50}},
    };
    // A fresh World per case, so no earlier case leaves pixels, enemies or counters behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        move_enemies_away(world.state);
        world.state.bullet = c.before;
        world.game.update_bullet();
        const Bullet& b = world.state.bullet;
        EXPECT_EQ(b.on, c.after.on);
        EXPECT_EQ(b.dir, c.after.dir);
        EXPECT_EQ(b.x, c.after.x);
        EXPECT_EQ(b.y, c.after.y);
    }
}

TEST(Bullet, LeftFromZeroStopsAfterElevenFramesAndIsThenLeftAlone) {
    World world;
    move_enemies_away(world.state);
    // Step k leaves x at -k, so the 11th call lands exactly on -11 and switches the bullet off; on
    // is checked before each call, so all 11 calls start with it on.
    world.state.bullet = {1, 1, 0, 100};
    for (int frame = 1; frame <= 11; ++frame) {
        EXPECT_EQ(world.state.bullet.on, 1) << frame;
        world.game.update_bullet();
    }
    EXPECT_EQ(world.state.bullet.x, -11);
    EXPECT_EQ(world.state.bullet.on, 0);
    for (int frame = 12; frame <= 14; ++frame) {
        world.game.update_bullet();
    }
    EXPECT_EQ(world.state.bullet.x, -11);
    EXPECT_EQ(world.state.bullet.dir, 0);
}

TEST(Bullet, IsStillTestedAndDrawnInTheStepThatReachesALimit) {
    World world;
    move_enemies_away(world.state);
    // The bullet steps from x 610 to the limit 611, yet still meets this enemy: x equals 611 and y
    // 100 lies within 95 to 105, so its one hit point goes to 0 and the kill counts in the same
    // call.
    world.state.enemies[0] = {1, 1, 1, 611, 95};
    world.state.bullet = {1, 2, 610, 100};
    world.game.update_bullet();
    EXPECT_EQ(world.state.bullet.on, 0);
    EXPECT_EQ(world.state.enemies[0].hp, 0);
    EXPECT_EQ(world.state.counters.kill_count, 1);
    // A 12 by 4 window from (610, 99), '.' unlit: the bullet is drawn from (611, 100) as 11 white
    // pixels over two rows, and lit_pixels shows nothing else on the page.
    EXPECT_TRUE(page_shows(world, 610, 99,
                           {
                               "............",
                               ".ffffff.....",
                               ".......fffff",
                               "............",
                           }));
    EXPECT_EQ(lit_pixels(world), 11);

    // From the next frame on nothing of it is drawn.
    world.clear_page();
    world.game.update_bullet();
    EXPECT_EQ(lit_pixels(world), 0);
}

TEST(Bullet, HitsOnOneExactAxisAndAHalfOpenRangeOnTheOther) {
    struct Case {
        std::size_t n;
        float bullet_x, bullet_y;
        bool hit;
    };
    // Every enemy at (100, 50); the bullet arrives at (bullet_x, bullet_y)
    // by a step up from one row below.
    const std::vector<Case> cases = {
        {0, 100, 50, true},  {0, 100, 55, true},  {0, 100, 60, true},  {0, 100, 49, false},
        {0, 100, 61, false}, {0, 99, 55, false},  {0, 101, 55, false}, {1, 100, 50, true},
        {1, 100, 60, true},  {1, 100, 49, false}, {1, 100, 61, false}, {1, 101, 50, false},
        {2, 100, 50, true},  {2, 105, 50, true},  {2, 110, 50, true},  {2, 99, 50, false},
        {2, 111, 50, false}, {2, 105, 49, false}, {2, 105, 51, false},
    };
    // Enemies 1 and 2 are hit with x exactly 100 and y from 50 to 60; enemy 3 with y exactly 50
    // and x from 100 to 110; every other case misses.
    for (const Case& c : cases) {
        SCOPED_TRACE("enemy " + std::to_string(c.n + 1) + ", bullet at " +
                     std::to_string(static_cast<int>(c.bullet_x)) + ", " +
                     std::to_string(static_cast<int>(c.bullet_y)));
        World world;
        move_enemies_away(world.state);
        world.state.enemies[c.n] = {1, 1, 3, 100, 50};
        // One row below with dir 3 (up), so the single step puts the bullet exactly on (bullet_x,
        // bullet_y) before the hit test.
        world.state.bullet = {1, 3, c.bullet_x, c.bullet_y + 1};
        world.game.update_bullet();
        EXPECT_EQ(world.state.enemies[c.n].hp, c.hit ? 2 : 3);
        // A hit does not stop the bullet.
        EXPECT_EQ(world.state.bullet.on, 1);
    }
}

TEST(Bullet, OnePassKillsOnceAndLaterHitsTakeHitPointsBelowZero) {
    World world;
    move_enemies_away(world.state);
    world.state.enemies[0] = {1, 1, 3, 100, 50};
    world.state.bullet = {1, 4, 100, 40};
    std::vector<float> hp;
    for (int frame = 1; frame <= 25; ++frame) {
        world.game.update_bullet();
        hp.push_back(world.state.enemies[0].hp);
        // y 52 is the 12th step and third hit, where hp 1 becomes 0 and the enemy is cleared; the
        // eight later hits still land on it but add no kill.
        if (world.state.bullet.y == 52) {
            EXPECT_EQ(world.state.enemies[0].active, 0);
            EXPECT_EQ(world.state.enemies[0].placed, 0);
            EXPECT_EQ(world.state.counters.kill_count, 1);
        }
    }
    // Rows 50 to 60, the 10th to 20th steps, are hits.
    const std::vector<float> expected = {3,  3,  3,  3,  3,  3,  3,  3,  3,  2,  1,  0, -1,
                                         -2, -3, -4, -5, -6, -7, -8, -8, -8, -8, -8, -8};
    EXPECT_EQ(hp, expected);
    EXPECT_EQ(world.state.counters.kill_count, 1);
    // The killed enemy keeps its place.
    EXPECT_EQ(world.state.enemies[0].x, 100);
    EXPECT_EQ(world.state.enemies[0].y, 50);
}

TEST(Bullet, HitsEnemiesThatAreDeadOrNeverAppeared) {
    World world;
    // Never appeared: at (0, 0) with 0 hit points and its last roll.
    world.state.enemies[0] = {37, 0, 0, 0, 0};
    world.state.enemies[1] = {0, 0, 0, 400, 400};
    world.state.enemies[2] = {0, 0, 0, 400, 400};
    world.state.bullet = {1, 3, 0, 6};
    world.game.update_bullet();
    EXPECT_EQ(world.state.enemies[0].hp, -1);
    EXPECT_EQ(world.state.enemies[0].active, 37);
    EXPECT_EQ(world.state.counters.kill_count, 0);
}

TEST(Bullet, OneStepCanKillTwoOrThreeEnemies) {
    struct Case {
        const char* name;
        std::vector<Enemy> enemies;
        float kills;
    };
    // The bullet steps from (99, 50) to (100, 50). Enemies at (100, 45) are hit through x 100 and
    // y 50 within 45 to 55; enemy 3 at (95, 50) through y 50 and x 100 within 95 to 105. In the
    // last case enemy 1 drops only from 2 to 1, so two of the three hits kill.
    const std::vector<Case> cases = {
        {"enemies 1 and 2 together",
         {{1, 1, 1, 100, 45}, {1, 1, 1, 100, 45}, {1, 1, 1, 5000, 5000}},
         2},
        {"all three", {{1, 1, 1, 100, 45}, {1, 1, 1, 100, 50}, {1, 1, 1, 95, 50}}, 3},
        {"all three hit, one of them with hit points left",
         {{1, 1, 2, 100, 45}, {1, 1, 1, 100, 50}, {1, 1, 1, 95, 50}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        for (std::size_t n = 0; n < 3; ++n) {
            world.state.enemies[n] = c.enemies[n];
        }
        // Starting at 40 shows the kills are added to the count, not written over it.
        world.state.counters.kill_count = 40;
        world.state.bullet = {1, 2, 99, 50};
        world.game.update_bullet();
        EXPECT_EQ(world.state.counters.kill_count, 40 + c.kills);
    }
}

// The win needs the count to be exactly 180 at the end test of the frame.
TEST(Bullet, KillsThatJumpPast180NeverWin) {
    struct Case {
        float before;
        std::size_t enemies_killed;
        bool wins;
    };
    // 179 + 1, 178 + 2 and 177 + 3 make exactly 180 and win; 179 + 2 and 178 + 3 reach 181 and do
    // not.
    const std::vector<Case> cases = {
        {179, 1, true}, {178, 2, true}, {179, 2, false}, {178, 3, false}, {177, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.before)) + " and " +
                     std::to_string(c.enemies_killed) + " kills");
        World world;
        world.state.player.hp = 9000;
        move_enemies_away(world.state);
        for (std::size_t n = 0; n < c.enemies_killed; ++n) {
            world.state.enemies[n] = {1, 1, 1, 100, 50};
        }
        // Enemy 3 is hit on its top row, the others on their left column.
        world.state.bullet = {1, 2, 99, 50};
        world.state.counters.kill_count = c.before;
        world.game.update_bullet();
        bool ended = false;
        // check_end ends the program by throwing platform::ProgramEnded, so catching it is how the
        // test sees the win.
        try {
            world.game.check_end();
        } catch (const platform::ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.wins);
    }
}

}  // namespace
}  // namespace ledges::game
