/*
 * Checks the ground and screen-edge steps of a frame: the fall under gravity, the clearing of the
 * ground flag, standing on platforms, and wrapping or falling off at the edges. The fixture builds
 * a Game over a headless platform and moves every platform out of the way, so each test sets only
 * the platforms it needs. physics_frame runs the three ground steps in frame order, which is why a
 * flag cleared in one frame only takes effect in the next one's gravity.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace ledges::game {
namespace {

struct Gravity : ::testing::Test {
    // Every platform spans 0 to 600 far below, so only the platforms a test
    // moves can clear the flag.
    Gravity() {
        for (Platform& p : game.state.platforms) {
            p = {1000, 0, 600, 600, PlatformKind::plain};
        }
    }
    // The ground steps of one frame, in their order.
    void physics_frame() {
        // Gravity comes first, so it reads the flag the previous frame left, before this frame's
        // reset and standing test change it.
        game.apply_gravity();
        game.reset_ground_flag();
        game.stand_on_platforms();
    }

    platform::HeadlessPlatform platform;
    Game game{platform};
    // A reference into game.state, so each write through it changes the state the game steps read.
    Player& player = game.state.player;
};

struct FallCase {
    float fly_on;
    float on_ground;
    float dy;
};

TEST_F(Gravity, FallsOnePixelOnlyWithoutGroundAndWithoutFlying) {
    // Flying means fly_on is exactly 1. The case with 2 still falls, and a fall needs on_ground at
    // 0 as well.
    const FallCase cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    for (const FallCase& c : cases) {
        // The state carries over from case to case, so y and both flags are set again each time.
        player.y = 100;
        player.fly_on = c.fly_on;
        player.on_ground = c.on_ground;
        game.apply_gravity();
        EXPECT_EQ(player.y, 100 + c.dy) << "fly " << c.fly_on << " ground " << c.on_ground;
    }
}

struct ResetCase {
    float x1, x2, x;
    float flag_after;  // the flag starts at 1
};

TEST_F(Gravity, GroundFlagClearsOnlyOutsideSomePlatformsSpan) {
    // The span is inclusive. An x equal to x1 or x2 keeps the flag, and one pixel past either end
    // clears it.
    const ResetCase cases[] = {
        {100, 200, 100, 1}, {100, 200, 200, 1}, {100, 200, 150, 1},
        {100, 200, 99, 0},  {100, 200, 201, 0},
    };
    for (const ResetCase& c : cases) {
        game.state.platforms[7] = {1000, c.x1, c.x2, c.x2 - c.x1, PlatformKind::plain};
        player.x = c.x;
        player.on_ground = 1;
        game.reset_ground_flag();
        EXPECT_EQ(player.on_ground, c.flag_after)
            << "span " << c.x1 << ".." << c.x2 << " x " << c.x;
    }
}

TEST_F(Gravity, GroundFlagIgnoresHeightsAndKeepsAZeroInsideEverySpan) {
    // x 300 lies inside every span and y 10 is far above them all. The reset only ever clears the
    // flag and never sets it back to 1.
    player.x = 300;
    player.y = 10;
    player.on_ground = 0;
    game.reset_ground_flag();
    EXPECT_EQ(player.on_ground, 0);
}

// The player starts one pixel above platform 0's standing height.
TEST_F(Gravity, FirstFrameFallsOntoTheStartPlatform) {
    // Platforms 1 to 13 still cover x 200, so they keep the flag. Platforms from 14 on keep the
    // fixture's 0 to 600 span.
    game.state.platforms[0] = {21, 150, 250, 0, PlatformKind::plain};
    for (std::size_t i = 1; i < 14; ++i) {
        game.state.platforms[i] = {1000, 100, 300, 200, PlatformKind::plain};
    }
    player.x = 200;
    player.y = 8;
    // On_ground starts at 0, so gravity moves y from 8 to 9 and stand_on_platforms then sets the
    // flag. On the second frame the flag holds y at 9.
    physics_frame();
    EXPECT_EQ(player.y, 9);
    EXPECT_EQ(player.on_ground, 1);
    physics_frame();
    EXPECT_EQ(player.y, 9);
}

// The flag a frame leaves is what the next frame's gravity reads: a key that
// moves a standing player off its platform lets it fall only a frame later.
TEST_F(Gravity, WalkingOffAPlatformFallsFromTheSecondFrameOn) {
    game.state.platforms[3] = {100, 100, 150, 50, PlatformKind::plain};
    // x 150 is the right end of platform 3's span, and 88 is its standing height.
    player.x = 150;
    player.y = 88;
    player.on_ground = 1;
    physics_frame();
    ASSERT_EQ(player.on_ground, 1);
    // Key "6" moves x one pixel right to 151, just past the span.
    game.handle_key("6");
    physics_frame();
    // Gravity still read the flag at 1, so there is no fall yet. The reset then clears it because
    // 151 is outside 100 to 150.
    EXPECT_EQ(player.y, 88);
    EXPECT_EQ(player.on_ground, 0);
    physics_frame();
    EXPECT_EQ(player.y, 89);
    physics_frame();
    EXPECT_EQ(player.y, 90);
}

TEST_F(Gravity, FlyingStopsTheFallButNotTheGroundTests) {
    game.state.platforms[3] = {100, 100, 150, 50, PlatformKind::plain};
    // x 160 is outside the span, so the flag clears even though flying keeps the player from
    // falling.
    player.x = 160;
    player.y = 88;
    player.on_ground = 1;
    player.fly_on = 1;
    physics_frame();
    EXPECT_EQ(player.y, 88);
    EXPECT_EQ(player.on_ground, 0);
    player.fly_on = 0;
    physics_frame();
    EXPECT_EQ(player.y, 89);
}

struct EdgeCase {
    float x, y;
    float x_after, y_after;
    bool fell_off;
};

TEST_F(Gravity, ScreenEdgesWrapAtTheSidesAndFallOffAtTheBottom) {
    // Past x 611 the player wraps to 1, and below -11 to 600. Past y 312, y goes to 1 and the call
    // returns true. There is no wrap at the top, so y -50 stays.
    const EdgeCase cases[] = {
        {611, 100, 611, 100, false}, {612, 100, 1, 100, false},   {700, 100, 1, 100, false},
        {-11, 100, -11, 100, false}, {-12, 100, 600, 100, false}, {300, 312, 300, 312, false},
        {300, 313, 300, 1, true},    {612, 400, 1, 1, true},      {-12, -50, 600, -50, false},
    };
    for (const EdgeCase& c : cases) {
        player.x = c.x;
        player.y = c.y;
        player.on_ground = 1;
        EXPECT_EQ(game.apply_screen_edges(), c.fell_off) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(player.x, c.x_after) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(player.y, c.y_after) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(player.on_ground, 1);
    }
}

TEST_F(Gravity, FallOffTakesOnlyPresentEnemiesToTheTop) {
    GameState& s = game.state;
    // Only an enemy whose first field is 1 is taken to y 1, with its x kept. The values 2 and 0
    // leave it where it is.
    s.enemies[0] = {1, 1, 3, 100, 250};
    s.enemies[1] = {2, 1, 3, 200, 260};
    s.enemies[2] = {0, 0, 0, 300, 270};
    s.shots[0] = {50, 60, 1};
    s.bullet = {1, 2, 70, 80};
    player.x = 400;
    player.y = 313;
    ASSERT_TRUE(game.apply_screen_edges());
    EXPECT_EQ(s.enemies[0].y, 1);
    EXPECT_EQ(s.enemies[0].x, 100);
    EXPECT_EQ(s.enemies[1].y, 260);
    EXPECT_EQ(s.enemies[2].y, 270);
    EXPECT_EQ(s.shots[0].x, 50);
    EXPECT_EQ(s.shots[0].y, 60);
    EXPECT_EQ(s.bullet.x, 70);
    EXPECT_EQ(player.x, 400);
}

}  // namespace
}  // namespace ledges::game
