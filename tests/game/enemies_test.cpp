/*
 * Checks the enemy side of a frame: apply_shot_damage charging the player for shots lying on it,
 * and update_enemies rolling for absent enemies, placing them, stepping them one pixel toward a
 * target row, launching, moving and landing their shots and drawing enemies and shots. Each of the
 * three enemies has constants in EnemyKind (spawn odds, start hit points, target offset, colour,
 * shot damage) and one EnemyShot {x, y, active} in state.shots at the same index. Random draws are
 * staged through find_draws so a chosen roll comes up, and the enemies not under test are parked
 * left of the page so all they draw is clipped.
 */
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world_fixture.h"

namespace ledges::game {
namespace {

using testing::draw_any;
using testing::draw_equal;
using testing::find_draws;
using testing::lit_pixels;
using testing::page_shows;
using testing::World;

// Present, placed and far off the page to the left: it makes no draws and
// whatever it or its shot draws is clipped away.
void keep_out_of_sight(GameState& state, std::size_t n) {
    state.enemies[n] = {1, 1, 3, -1000, 0};
    state.shots[n] = {-1000, 0, 1};
}

void keep_others_out_of_sight(GameState& state, std::size_t n) {
    for (std::size_t other = 0; other < 3; ++other) {
        if (other != n) {
            keep_out_of_sight(state, other);
        }
    }
}

// ---- apply_shot_damage ----------------------------------------------------

TEST(ShotDamage, CostsTheDamageOfEveryShotLyingExactlyOnThePlayer) {
    // A shot costs its damage when its x and y equal the player's, active or not: the pixel shot
    // 3, the flame 5, the circle 8, so three untouched shots at (0, 0) with the player there cost
    // 16. Shield 1 makes every shot cost nothing.
    struct Case {
        const char* name;
        float player_x, player_y, shield_on;
        std::vector<EnemyShot> shots;
        float loss;
    };
    const std::vector<Case> cases = {
        {"three never-fired shots at the start point",
         0,
         0,
         0,
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         16},
        {"the same with the shield on", 0, 0, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0},
        {"the pixel shot alone", 120, 88, 0, {{120, 88, 0}, {0, 0, 0}, {0, 0, 0}}, 3},
        {"the flame alone, in flight", 120, 88, 0, {{0, 0, 0}, {120, 88, 1}, {0, 0, 0}}, 5},
        {"the circle alone", 120, 88, 0, {{0, 0, 0}, {0, 0, 0}, {120, 88, 0}}, 8},
        {"pixel shot and circle", 120, 88, 0, {{120, 88, 1}, {1, 1, 0}, {120, 88, 0}}, 11},
        {"one pixel off in x", 120, 88, 0, {{121, 88, 0}, {119, 88, 0}, {0, 0, 0}}, 0},
        {"one pixel off in y", 120, 88, 0, {{120, 87, 0}, {120, 89, 0}, {0, 0, 0}}, 0},
        {"the shield keeps off a shot on the player",
         120,
         88,
         1,
         {{120, 88, 1}, {0, 0, 0}, {0, 0, 0}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.state.player.x = c.player_x;
        world.state.player.y = c.player_y;
        world.state.player.hp = 9000;
        world.state.player.shield_on = c.shield_on;
        // Enemies that are absent make no difference.
        world.state.enemies[0].active = 7;
        for (std::size_t n = 0; n < 3; ++n) {
            world.state.shots[n] = c.shots[n];
        }
        world.game.apply_shot_damage();
        EXPECT_EQ(world.state.player.hp, 9000 - c.loss);
        // lit_pixels 0 shows apply_shot_damage draws nothing.
        EXPECT_EQ(lit_pixels(world), 0);
    }
}

// ---- spawn roll and placement ---------------------------------------------

TEST(EnemySpawn, OnlyARollOfOnePlacesTheEnemyInTheSameFrameAtItsOldY) {
    for (std::size_t n = 0; n < 3; ++n) {
        const EnemyConstants& kind = EnemyKind[n];
        // Rolls 0, 1, 2 and the highest, spawn_odds - 1.
        for (const float roll : {0.0F, 1.0F, 2.0F, kind.spawn_odds - 1}) {
            SCOPED_TRACE("enemy " + std::to_string(n + 1) + ", roll " +
                         std::to_string(static_cast<int>(roll)));
            // The first draw is staged to come out as roll; a roll of 1 also takes a second draw,
            // the new x, whose value setup.values[1] holds.
            std::vector<testing::Draw> draws = {draw_equal(kind.spawn_odds, roll)};
            if (roll == 1) {
                draws.push_back(draw_any(600));
            }
            const auto setup = find_draws(draws);
            // Stops the case if find_draws found no setup giving these draws.
            ASSERT_EQ(setup.values.size(), draws.size());
            World world = setup.make_world();
            keep_others_out_of_sight(world.state, n);
            world.state.player = {.x = 300, .y = 150};
            // The last appearance's leftovers: an old y, a spent roll.
            world.state.enemies[n] = {.active = 7, .placed = 0, .hp = -4, .x = 33, .y = 77};

            world.game.update_enemies();

            const Enemy& enemy = world.state.enemies[n];
            // active takes the roll itself; only 1 places the enemy, and any other roll leaves
            // every leftover as it was and draws nothing.
            EXPECT_EQ(enemy.active, roll);
            if (roll != 1) {
                EXPECT_EQ(enemy.placed, 0);
                EXPECT_EQ(enemy.hp, -4);
                EXPECT_EQ(enemy.x, 33);
                EXPECT_EQ(enemy.y, 77);
                EXPECT_EQ(lit_pixels(world), 0);
                continue;
            }
            EXPECT_EQ(enemy.placed, 1);
            EXPECT_EQ(enemy.hp, kind.start_hp);
            EXPECT_EQ(enemy.x, setup.values[1]);
            // The old y, one pixel on toward the target.
            const float target = 150 + kind.target_offset;
            // The target is the player's y plus target_offset; one step from 77 goes toward it
            // without reaching it, so the enemy is not level.
            EXPECT_EQ(enemy.y, target > 77 ? 78 : 76);
            const auto ex = static_cast<int>(enemy.x);
            const auto ey = static_cast<int>(enemy.y);
            EXPECT_EQ(world.pixel(ex, ey), kind.colour);
            EXPECT_EQ(world.pixel(ex + 10, ey + 10), kind.colour);
            EXPECT_EQ(world.pixel(ex, ey + 10), kind.colour);
            EXPECT_EQ(world.pixel(ex + 10, ey), kind.colour);
            // Not level: the idle shot stays where it was and is not drawn.
            EXPECT_EQ(world.state.shots[n].active, 0);
            EXPECT_EQ(world.state.shots[n].x, 0);
            // 21 pixels: the X's two 11-pixel diagonals sharing the centre, and nothing else.
            EXPECT_EQ(lit_pixels(world), 21);
        }
    }
}

TEST(EnemySpawn, PresentEnemiesDrawNoRandomIntegers) {
    // The second argument sets the random state, so the state reading unchanged after the call
    // shows the three present enemies drew nothing.
    World world(1234, 0x345678);
    for (std::size_t n = 0; n < 3; ++n) {
        world.state.enemies[n] = {1, 1, 2, 100.0F * static_cast<float>(n), 40};
    }
    world.state.player = {.x = 300, .y = 150};
    world.game.update_enemies();
    EXPECT_EQ(world.platform.random().state(), 0x345678U);
    // A kill leaves the enemy absent and unplaced; its next roll comes in the
    // next frame.
    world.state.enemies[1].active = 0;
    world.state.enemies[1].placed = 0;
    world.game.update_enemies();
    EXPECT_NE(world.platform.random().state(), 0x345678U);
}

// ---- tracking and the level test ------------------------------------------

TEST(EnemyTracking, MovesOnePixelTowardTheTargetAndFiresOnlyWhenLevel) {
    struct Case {
        std::size_t n;
        float enemy_y, player_y;
        float expected_y;
        bool level;
    };
    // Level means the y after the step equals the target: the player's y for enemies 1 and 2, the
    // player's y minus 100 for enemy 3, so 150 gives 50. From one pixel off the enemy reaches it
    // and fires in the same call; from further away it only steps.
    const std::vector<Case> cases = {
        {0, 10, 50, 11, false},
        {0, 49, 50, 50, true},
        {0, 50, 50, 50, true},
        {0, 51, 50, 50, true},
        {0, 90, 50, 89, false},
        {1, 49, 50, 50, true},
        {1, 52, 50, 51, false},
        {2, 49, 150, 50, true},
        {2, 51, 150, 50, true},
        {2, 150, 150, 149, false},
        // A player above y 100 puts enemy 3's target above the page.
        {2, -49, 50, -50, true},
        {2, 0, 50, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("enemy " + std::to_string(c.n + 1) + " from y " +
                     std::to_string(static_cast<int>(c.enemy_y)) + ", player y " +
                     std::to_string(static_cast<int>(c.player_y)));
        World world;
        keep_others_out_of_sight(world.state, c.n);
        world.state.player = {.x = 400, .y = c.player_y};
        world.state.enemies[c.n] = {1, 1, 3, 100, c.enemy_y};
        world.game.update_enemies();
        EXPECT_EQ(world.state.enemies[c.n].y, c.expected_y);
        EXPECT_EQ(world.state.enemies[c.n].x, 100);
        EXPECT_EQ(world.state.shots[c.n].active, c.level ? 1 : 0);
    }
}

// ---- launch, move and landing ---------------------------------------------

TEST(EnemyShots, LaunchFromTheEnemyMoveTowardThePlayerAndLand) {
    // The pixel shot and the flame start at the enemy, step one pixel in x toward the player each
    // call and keep their own y, landing with active 0 once x equals the player's x. The circle
    // steps in x and y at once and lands only on the player's point.
    struct Case {
        const char* name;
        std::size_t n;
        float enemy_x;
        EnemyShot before;
        float player_x, player_y;
        EnemyShot after;
    };
    // The enemy is level in every case: at y 50 for enemies 1 and 2 with the
    // player at y 50, and for enemy 3 with the player at y 150.
    const std::vector<Case> cases = {
        {"an idle shot starts at the enemy and takes its first step",
         0,
         100,
         {0, 0, 0},
         200,
         50,
         {101, 50, 1}},
        {"toward a player on the left", 1, 300, {7, 9, 0}, 200, 50, {299, 50, 1}},
        {"launched on the player's point it lands at once",
         0,
         200,
         {0, 0, 0},
         200,
         50,
         {200, 50, 0}},
        {"launched within a pixel it lands in its first frame",
         1,
         199,
         {0, 0, 0},
         200,
         50,
         {200, 50, 0}},
        {"a shot in flight goes on from where it is, at its own y",
         0,
         100,
         {300, 20, 1},
         200,
         50,
         {299, 20, 1}},
        {"a shot in flight lands on the player's x at any y",
         1,
         100,
         {201, 20, 1},
         200,
         50,
         {200, 20, 0}},
        {"the circle steps in y and x at once", 2, 100, {0, 0, 0}, 200, 150, {101, 51, 1}},
        {"the circle follows the player's x while it closes in",
         2,
         100,
         {200, 140, 1},
         200,
         150,
         {200, 141, 1}},
        {"the circle lands only with both coordinates equal",
         2,
         100,
         {199, 149, 1},
         200,
         150,
         {200, 150, 0}},
        {"the circle lands from below", 2, 100, {200, 151, 1}, 200, 150, {200, 150, 0}},
        {"the circle on the player's y closes in on the x",
         2,
         100,
         {202, 150, 1},
         200,
         150,
         {201, 150, 1}},
        {"a circle launched on the player's x still needs the y",
         2,
         200,
         {0, 0, 0},
         200,
         150,
         {200, 51, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        keep_others_out_of_sight(world.state, c.n);
        world.state.player = {.x = c.player_x, .y = c.player_y};
        world.state.enemies[c.n] = {1, 1, 3, c.enemy_x, 50};
        world.state.shots[c.n] = c.before;
        world.game.update_enemies();
        const EnemyShot& shot = world.state.shots[c.n];
        EXPECT_EQ(shot.x, c.after.x);
        EXPECT_EQ(shot.y, c.after.y);
        EXPECT_EQ(shot.active, c.after.active);
    }
}

TEST(EnemyShots, StandStillAndUndrawnWhileTheEnemyIsNotLevel) {
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE("enemy " + std::to_string(n + 1));
        World world;
        keep_others_out_of_sight(world.state, n);
        world.state.player = {.x = 400, .y = 200};
        world.state.enemies[n] = {1, 1, 3, 100, 20};
        world.state.shots[n] = {300, 150, 1};
        world.game.update_enemies();
        // An enemy at y 20 with the player at y 200 is level for none of the three, so the shot in
        // flight neither moves nor lands nor is drawn.
        EXPECT_EQ(world.state.shots[n].x, 300);
        EXPECT_EQ(world.state.shots[n].y, 150);
        EXPECT_EQ(world.state.shots[n].active, 1);
        // Only the enemy's X of 21 pixels.
        EXPECT_EQ(lit_pixels(world), 21);
    }
}

TEST(EnemyShots, AShotLaunchedOnAStillPlayerHurtsInEveryFrame) {
    // Enemy 3 is left out: for a player at y 50 its target is -50, so at y 50 it is never level
    // and never fires.
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE("enemy " + std::to_string(n + 1));
        World world;
        keep_others_out_of_sight(world.state, n);
        world.state.player = {.x = 200, .y = 50, .hp = 100};
        world.state.enemies[n] = {1, 1, 3, 200, 50};
        // Frame 1 charges nothing, the shot still lying at (0, 0), then launches a shot that lands
        // at once on the player; frames 2 and 3 each charge for it, as a landed shot stays where
        // it lies.
        for (int frame = 1; frame <= 3; ++frame) {
            world.game.apply_shot_damage();
            world.game.update_enemies();
            EXPECT_EQ(world.state.shots[n].active, 0);
        }
        // The first frame's damage step came before the first launch.
        EXPECT_EQ(world.state.player.hp, 100 - 2 * EnemyKind[n].shot_damage);
    }
}

TEST(EnemyShots, FlyAndLandWithTheShieldOnThoughTheyCostNothing) {
    World world;
    keep_others_out_of_sight(world.state, 0);
    // From x 100 the shot needs two steps to land on 102; clearing the page each frame leaves only
    // the last frame's pixels, the X and the landed shot.
    world.state.player = {.x = 102, .y = 50, .hp = 100, .shield_on = 1};
    world.state.enemies[0] = {1, 1, 3, 100, 50};
    for (int frame = 1; frame <= 2; ++frame) {
        world.clear_page();
        world.game.apply_shot_damage();
        world.game.update_enemies();
    }
    EXPECT_EQ(world.state.shots[0].x, 102);
    EXPECT_EQ(world.state.shots[0].active, 0);
    EXPECT_EQ(lit_pixels(world), 21 + 1);
    world.game.apply_shot_damage();
    EXPECT_EQ(world.state.player.hp, 100);
    // The first frame without the shield pays for the shot still lying there.
    world.state.player.shield_on = 0;
    world.game.apply_shot_damage();
    EXPECT_EQ(world.state.player.hp, 97);
}

TEST(EnemyShots, PassAboveAFallingPlayerAtTheirLaunchHeight) {
    World world;
    keep_others_out_of_sight(world.state, 0);
    world.state.player = {.x = 300, .y = 50};
    world.state.enemies[0] = {1, 1, 3, 100, 50};
    // Each frame the enemy steps to the row the player held and stays level, while the shot
    // launched in frame 1 at y 50 flies on at that height: x 101 to 105 over five frames, the
    // enemy from 50 to 54.
    for (int frame = 1; frame <= 5; ++frame) {
        world.game.update_enemies();
        world.state.player.y += 1;
    }
    EXPECT_EQ(world.state.enemies[0].y, 54);
    EXPECT_EQ(world.state.shots[0].x, 105);
    EXPECT_EQ(world.state.shots[0].y, 50);
}

// ---- shapes ---------------------------------------------------------------

TEST(EnemyShapes, EachEnemyIsAnXOfElevenPixelsInItsColour) {
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE("enemy " + std::to_string(n + 1));
        World world;
        keep_others_out_of_sight(world.state, n);
        world.state.player = {.x = 400, .y = 300};
        world.state.enemies[n] = {1, 1, 3, 100, 60};
        world.game.update_enemies();
        // An X on an 11 by 11 square: row i is lit at columns i and 10 - i.
        std::vector<std::string> rows(11, std::string(11, '.'));
        const char c = "0123456789abcdef"[EnemyKind[n].colour];
        for (std::size_t i = 0; i < 11; ++i) {
            rows[i][i] = c;
            rows[i][10 - i] = c;
        }
        // One step down toward the target, from y 60.
        EXPECT_TRUE(page_shows(world, 100, 61, rows));
        EXPECT_EQ(lit_pixels(world), 21);
    }
}

TEST(EnemyShapes, ThePixelShotIsOneWhitePixelUnderTheEnemy) {
    World world;
    keep_others_out_of_sight(world.state, 0);
    world.state.player = {.x = 400, .y = 50};
    world.state.enemies[0] = {1, 1, 3, 100, 50};
    world.state.shots[0] = {300, 80, 1};
    // Level at y 50, the flying shot steps from 300 to 301 toward the player's x 400 and is drawn
    // as one white pixel.
    world.game.update_enemies();
    EXPECT_EQ(world.pixel(301, 80), 15);
    EXPECT_EQ(lit_pixels(world), 21 + 1);

    // Launched on the enemy's corner, the shot lies under the X.
    World under;
    keep_others_out_of_sight(under.state, 0);
    under.state.player = {.x = 100, .y = 50};
    under.state.enemies[0] = {1, 1, 3, 100, 50};
    // Player x 100 equals the enemy's x, so the shot launches and lands at once on (100, 50), the
    // X's top-left corner; that pixel reads 14, not the shot's 15, and the count stays 21, so the
    // X is drawn over its own shot.
    under.game.update_enemies();
    EXPECT_EQ(under.state.shots[0].x, 100);
    EXPECT_EQ(under.pixel(100, 50), 14);
    EXPECT_EQ(lit_pixels(under), 21);
}

TEST(EnemyShapes, TheFlameIsFiveRedLinesFromItsPosition) {
    World world;
    keep_others_out_of_sight(world.state, 1);
    world.state.player = {.x = 400, .y = 50};
    world.state.enemies[1] = {1, 1, 3, 20, 50};
    world.state.shots[1] = {299, 100, 1};
    // Enemy 2 at y 50 is level with the player, so the flame at (299, 100) steps to 300 and is
    // drawn from there as five lines in colour 4.
    world.game.update_enemies();
    // The five lines from (300, 100): each end point of each line is lit.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{300, 100},
                                                               {303, 110},
                                                               {302, 101},
                                                               {305, 110},
                                                               {303, 101},
                                                               {307, 110},
                                                               {308, 100},
                                                               {305, 110},
                                                               {312, 101},
                                                               {302, 110}}) {
        EXPECT_EQ(world.pixel(x, y), 4) << x << ", " << y;
    }
    // The whole flame, with a blank border around it.
    EXPECT_TRUE(page_shows(world, 299, 99,
                           {
                               "...............",
                               ".4.......4.....",
                               ".4.44....4...4.",
                               "..444...4...4..",
                               "..4.44..4..4...",
                               "..4.44..4.4....",
                               "...44.4.44.....",
                               "...4.4444......",
                               "...4.444.......",
                               "...4.4.4.......",
                               "....4.4.4......",
                               "...44.4.4......",
                               "...............",
                           }));
    EXPECT_EQ(lit_pixels(world), 21 + 46);
}

TEST(EnemyShapes, TheCircleHasRadiusTenAcrossAndSevenUpAndDown) {
    World world;
    keep_others_out_of_sight(world.state, 2);
    world.state.player = {.x = 400, .y = 200};
    world.state.enemies[2] = {1, 1, 5, 20, 100};
    world.state.shots[2] = {299, 99, 1};
    // For a player at y 200 enemy 3's target is 100, its own row, so it is level and its circle at
    // (299, 99) steps both ways toward (400, 200).
    world.game.update_enemies();
    // The centre stepped to (300, 100).
    int lit_in_box = 0;
    for (int y = 0; y < 350; ++y) {
        // Columns start at 200 so enemy 3's X at x 20 is left out; every lit pixel must be colour
        // 5 inside the 21 by 15 box round the centre, which itself stays unlit.
        for (int x = 200; x < 640; ++x) {
            if (world.pixel(x, y) == 0) {
                continue;
            }
            EXPECT_EQ(world.pixel(x, y), 5) << x << ", " << y;
            EXPECT_TRUE(x >= 290 && x <= 310 && y >= 93 && y <= 107) << x << ", " << y;
            ++lit_in_box;
        }
    }
    EXPECT_GT(lit_in_box, 40);
    EXPECT_EQ(world.pixel(290, 100), 5);
    EXPECT_EQ(world.pixel(310, 100), 5);
    EXPECT_EQ(world.pixel(300, 93), 5);
    EXPECT_EQ(world.pixel(300, 107), 5);
    EXPECT_EQ(world.pixel(300, 100), 0);
}

TEST(EnemyShapes, EachShotLiesOverTheEnemiesBeforeItAndUnderItsOwn) {
    World world;
    world.state.player = {.x = 400, .y = 50};
    // Enemy 1 not level, its X at (300, 60) after the step.
    world.state.enemies[0] = {1, 1, 3, 300, 61};
    // Enemy 2 level at (290, 50); its flame stepping onto enemy 1's corner.
    world.state.enemies[1] = {1, 1, 3, 290, 50};
    world.state.shots[1] = {299, 60, 1};
    keep_out_of_sight(world.state, 2);
    world.game.update_enemies();
    EXPECT_EQ(world.state.enemies[0].y, 60);
    // Enemy 2's flame now starts at (300, 60), enemy 1's corner, and that pixel reads the flame's
    // 4, so shot 2 is drawn after enemy 1's X.
    EXPECT_EQ(world.pixel(300, 60), 4);
}

}  // namespace
}  // namespace ledges::game
