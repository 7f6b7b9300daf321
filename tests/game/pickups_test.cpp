/*
 * Tests the pickup step and the power timers. Each test builds a World whose random draws are
 * fixed in advance by find_draws or find_random_setup, sets items and the player directly, and
 * runs update_pickups, update_power_timers or a single other step. It then checks item fields,
 * player fields, the random generator's state and the pixels lit on the page. The pickup tests
 * show that an unplaced item rolls below 7000 each frame and is placed only on a roll of 1, that a
 * placed item is taken inside a fixed box, and that it is drawn in the frame it is taken. The
 * timer tests show that the shield ends after 2500 frames and flying after 4500, and that the two
 * timers are separate.
 */
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world_fixture.h"

namespace ledges::game {
namespace {

using testing::draw_any;
using testing::draw_at_least;
using testing::draw_equal;
using testing::find_draws;
using testing::find_random_setup;
using testing::lit_pixels;
using testing::page_shows;
using testing::World;

// Present far off the page, away from the player of these tests,
// so they make no draws and are not taken.
void keep_others_present(GameState& state, std::size_t k) {
    // Covers the three item slots; every slot but k is left placed at (5000, 5000).
    for (std::size_t other = 0; other < 3; ++other) {
        if (other != k) {
            state.pickups[other] = {1, 1, 5000, 5000};
        }
    }
}

const char* kind_name(std::size_t k) {
    // Used only in trace messages; any k other than 0 or 1 names the fly item.
    return k == 0 ? "heart" : k == 1 ? "shield" : "fly item";
}

TEST(PickupSpawn, OnlyARollOfOnePlacesAndDrawsTheItemInTheSameFrame) {
    for (std::size_t k = 0; k < 3; ++k) {
        // 6999 is the largest value below 7000; of these rolls, only 1 leads to more draws.
        for (const float roll : {0.0F, 1.0F, 2.0F, 6999.0F}) {
            SCOPED_TRACE(std::string(kind_name(k)) + ", roll " +
                         std::to_string(static_cast<int>(roll)));
            std::vector<testing::Draw> draws = {draw_equal(7000, roll)};
            // A roll of 1 then draws x below 500 and y below 300, and y must be at least 200.
            if (roll == 1) {
                draws.push_back(draw_any(500));
                draws.push_back(draw_at_least(300, 200));
            }
            const auto setup = find_draws(draws);
            // Stops the case when no seed gives every draw asked for.
            ASSERT_EQ(setup.values.size(), draws.size());
            World world = setup.make_world();
            keep_others_present(world.state, k);
            world.state.player = {.x = 600, .y = 10};
            // placed is 0, so the item rolls, and active is overwritten by the roll, 5 or not.
            world.state.pickups[k] = {.active = 5, .placed = 0, .x = 17, .y = 230};

            world.game.update_pickups();

            const PickupItem& item = world.state.pickups[k];
            EXPECT_EQ(item.active, roll);
            if (roll != 1) {
                EXPECT_EQ(item.placed, 0);
                EXPECT_EQ(item.x, 17);
                EXPECT_EQ(item.y, 230);
                // No roll but 1 draws anything: the other items are off the page and the player
                // lights no pixel.
                EXPECT_EQ(lit_pixels(world), 0);
                continue;
            }
            EXPECT_EQ(item.placed, 1);
            EXPECT_EQ(item.x, setup.values[1]);
            EXPECT_EQ(item.y, setup.values[2]);
            EXPECT_EQ(world.pixel(static_cast<int>(item.x), static_cast<int>(item.y)),
                      PickupKind[k].colour);
            // 39 lit pixels is the heart or shield shape (8+8+8+7+5+3), and 23 is the fly item's
            // three bars (7·3+2).
            EXPECT_EQ(lit_pixels(world), k == 2 ? 23 : 39);
        }
    }
}

// Within one step the clock stands still, and then the first y after a
// successful roll and its x is never 199 or 200; later ones can be.
TEST(PickupSpawn, AYOfTwoHundredIsTakenAndOneBelowIsDrawnAgainWithoutANewX) {
    struct Case {
        const char* name;
        float y_seen;  // among the draws for y
    };
    for (const Case& c : {Case{"200 accepted", 200}, Case{"199 drawn again", 199}}) {
        SCOPED_TRACE(c.name);
        // Accepts a seed only when the roll is 1 and, among the y draws repeated until one reaches
        // 200, the wanted y appears.
        const auto setup = find_random_setup([&c](const testing::NextDraw& next) {
            if (next(7000) != 1) {
                return false;
            }
            next(500);
            bool seen = false;
            float y = 0;
            do {
                y = next(300);
                // A y of 199 is noted but still loops, so the item takes a later y; a y of 200
                // ends the loop on itself.
                seen = seen || y == c.y_seen;
            } while (y < 200);
            return seen;
        });
        // The roll, x and at least two y draws, since the first y is never 199 or 200.
        ASSERT_GE(setup.values.size(), 4U);
        World world = setup.make_world();
        keep_others_present(world.state, 1);
        world.state.player = {.x = 600, .y = 10};
        world.game.update_pickups();
        const PickupItem& item = world.state.pickups[1];
        EXPECT_EQ(item.placed, 1);
        EXPECT_EQ(item.x, setup.values[1]);
        // The item keeps only the last y, the one that ended the loop.
        EXPECT_EQ(item.y, setup.values.back());
        // Each draw for y had its own reseed: the step drew exactly as many.
        World again = setup.make_world();
        // Repeats the roll and x draws on a fresh world, then one 300 draw for each y found, so
        // equal generator states mean x was never drawn again.
        for (const float n : {7000.0F, 500.0F}) {
            again.game.random_below(n);
        }
        for (std::size_t i = 2; i < setup.values.size(); ++i) {
            again.game.random_below(300);
        }
        EXPECT_EQ(again.platform.random().state(), world.platform.random().state());
    }
}

// The roll is gated by placed: an item whose placed field is 1 rolls no more,
// whatever its active field holds.
TEST(PickupSpawn, PlacedItemsDrawNoRandomIntegers) {
    World world(4321, 0x123456);
    for (std::size_t k = 0; k < 3; ++k) {
        // Items at x 0, 100 and 200 with the player at (600, 10): none is taken, and every slot is
        // already placed.
        world.state.pickups[k] = {1, 1, 100.0F * static_cast<float>(k), 250};
    }
    world.state.player = {.x = 600, .y = 10};
    world.game.update_pickups();
    // The generator's state is still the value the World was built with, so no draw was made.
    EXPECT_EQ(world.platform.random().state(), 0x123456U);
}

TEST(PickupBox, TakesTheItemWithinItsBoundsOnly) {
    struct Case {
        std::size_t k;
        float player_x, player_y;
        bool taken;
    };
    // Every item at (100, 250).
    const std::vector<Case> cases = {
        {0, 100, 250, true},  {0, 109, 250, true}, {0, 99, 250, false},  {0, 110, 250, false},
        {0, 105, 241, true},  {0, 105, 256, true}, {0, 105, 240, false}, {0, 105, 257, false},
        {0, 100, 241, true},  {0, 109, 256, true}, {1, 109, 241, true},  {1, 110, 241, false},
        {1, 100, 257, false}, {2, 100, 250, true}, {2, 103, 250, true},  {2, 104, 250, false},
        {2, 99, 250, false},  {2, 103, 241, true}, {2, 103, 256, true},  {2, 101, 240, false},
        {2, 101, 257, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kind_name(c.k)) + ", player at " +
                     std::to_string(static_cast<int>(c.player_x)) + ", " +
                     std::to_string(static_cast<int>(c.player_y)));
        World world;
        keep_others_present(world.state, c.k);
        // Starts hp at 9000 so the heart's gain shows as 10000, a rise of 1000.
        world.state.player = {.x = c.player_x, .y = c.player_y, .hp = 9000};
        world.state.pickups[c.k] = {1, 1, 100, 250};
        world.game.update_pickups();
        const PickupItem& item = world.state.pickups[c.k];
        EXPECT_EQ(item.active, c.taken ? 0 : 1);
        EXPECT_EQ(item.placed, c.taken ? 0 : 1);
        const Player& p = world.state.player;
        EXPECT_EQ(p.hp, c.taken && c.k == 0 ? 10000 : 9000);
        EXPECT_EQ(p.shield_on, c.taken && c.k == 1 ? 1 : 0);
        EXPECT_EQ(p.fly_on, c.taken && c.k == 2 ? 1 : 0);
        // Drawn in this frame whether taken or not.
        EXPECT_EQ(world.pixel(100, 250), PickupKind[c.k].colour);
    }
}

TEST(PickupBox, ATakenItemIsDrawnInThatFrameAndNotInTheNext) {
    // The next frame's roll is anything but 1, so the taken item is not placed again.
    const auto setup = find_draws({testing::draw_other_than(7000, 1)});
    ASSERT_EQ(setup.values.size(), 1U);
    World world = setup.make_world();
    keep_others_present(world.state, 2);
    world.state.player = {.x = 101, .y = 245};
    world.state.pickups[2] = {1, 1, 100, 250};
    world.game.update_pickups();
    EXPECT_EQ(world.state.player.fly_on, 1);
    // (101, 258) is the tip of the fly item's middle bar, nine rows down from y 250.
    EXPECT_EQ(world.pixel(101, 258), 6);
    world.clear_page();
    world.game.update_pickups();
    // Taking cleared the item, so the next frame rolled, and active now holds that roll.
    EXPECT_EQ(world.state.pickups[2].active, setup.values[0]);
    EXPECT_EQ(world.pixel(101, 258), 0);
}

TEST(PickupBox, ItemsTakenInOneFrameAllActAndHeartsHaveNoCap) {
    World world;
    // 12000 rises to 13000, so hp has no cap at 10000 or any lower level.
    world.state.player = {.x = 300, .y = 280, .hp = 12000};
    for (std::size_t k = 0; k < 3; ++k) {
        world.state.pickups[k] = {1, 1, 300, 280};
    }
    world.game.update_pickups();
    EXPECT_EQ(world.state.player.hp, 13000);
    EXPECT_EQ(world.state.player.shield_on, 1);
    EXPECT_EQ(world.state.player.fly_on, 1);
    for (const PickupItem& item : world.state.pickups) {
        EXPECT_EQ(item.active, 0);
        EXPECT_EQ(item.placed, 0);
    }
}

TEST(PickupShapes, HeartsAndShieldsAreHeartsAndTheFlyItemThreeBars) {
    World world;
    world.state.player = {.x = 600, .y = 10};
    world.state.pickups[0] = {1, 1, 20, 200};
    world.state.pickups[1] = {1, 1, 40, 210};
    world.state.pickups[2] = {1, 1, 60, 220};
    world.game.update_pickups();
    // Rows from the item's top left; '.' is unlit and 'c' the heart's colour.
    const std::vector<std::string> heart = {
        "cccc..cccc",  //
        "cccc..cccc",  //
        "cccc..cccc",  //
        "..ccccccc.",  //
        "...ccccc..",  //
        "....ccc...",
    };
    EXPECT_TRUE(page_shows(world, 20, 200, heart));
    // The shield has the heart's shape, with 'e' in place of 'c'.
    std::vector<std::string> shield = heart;
    for (std::string& row : shield) {
        for (char& c : row) {
            c = c == 'c' ? 'e' : c;
        }
    }
    EXPECT_TRUE(page_shows(world, 40, 210, shield));
    EXPECT_TRUE(page_shows(world, 60, 220,
                           {
                               "666",
                               "666",
                               "666",
                               "666",
                               "666",
                               "666",
                               "666",
                               ".6.",
                               ".6.",
                           }));
    // Three separate shapes with no shared pixel: two 39-pixel hearts and the 23-pixel fly item.
    EXPECT_EQ(lit_pixels(world), 39 + 39 + 23);
}

// ---- timers ---------------------------------------------------------------

TEST(PowerTimers, CountWhileOnAndEndAtTheirLimits) {
    struct Case {
        const char* name;
        float shield_on, shield_ticks, fly_on, fly_ticks;
        float shield_on_after, shield_ticks_after, fly_on_after, fly_ticks_after;
    };
    // Each row gives the fields before the step, then after. The shield turns off and resets when
    // its ticks reach 2500, and flying when its ticks reach 4500. One timer ending leaves the
    // other counting.
    const std::vector<Case> cases = {
        {"both off", 0, 0, 0, 0, 0, 0, 0, 0},
        {"first frames", 1, 0, 1, 0, 1, 1, 1, 1},
        {"the shield's last frame", 1, 2499, 1, 2499, 0, 0, 1, 2500},
        {"flying's last frame", 0, 0, 1, 4499, 0, 0, 0, 0},
        {"flying ending with the shield on", 1, 100, 1, 4499, 1, 101, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Player& p = world.state.player;
        p.shield_on = c.shield_on;
        p.shield_ticks = c.shield_ticks;
        p.fly_on = c.fly_on;
        p.fly_ticks = c.fly_ticks;
        world.game.update_power_timers();
        EXPECT_EQ(p.shield_on, c.shield_on_after);
        EXPECT_EQ(p.shield_ticks, c.shield_ticks_after);
        EXPECT_EQ(p.fly_on, c.fly_on_after);
        EXPECT_EQ(p.fly_ticks, c.fly_ticks_after);
    }
}

TEST(PowerTimers, TheFrameOfThePickupIsTheFirstAndASecondShieldDoesNotExtend) {
    World world;
    Player& p = world.state.player;
    p = {.x = 300, .y = 280};
    // The heart and fly item are placed away from the player, so only the shield at (300, 280) is
    // taken.
    world.state.pickups[0] = {1, 1, 600, 300};
    world.state.pickups[2] = {1, 1, 600, 300};
    world.state.pickups[1] = {1, 1, 300, 280};
    world.game.update_pickups();
    world.game.update_power_timers();
    EXPECT_EQ(p.shield_ticks, 1);
    // A second shield taken mid-way leaves the count running: 1200 becomes 1201, not 1.
    p.shield_ticks = 1200;
    world.state.pickups[1] = {1, 1, 300, 280};
    world.game.update_pickups();
    world.game.update_power_timers();
    EXPECT_EQ(p.shield_on, 1);
    EXPECT_EQ(p.shield_ticks, 1201);
    // 1299 more steps take ticks from 1201 to 2500, where the shield turns off and resets to 0.
    for (int frame = 1202; frame <= 2500; ++frame) {
        world.game.update_power_timers();
    }
    EXPECT_EQ(p.shield_on, 0);
    EXPECT_EQ(p.shield_ticks, 0);
}

// The steps before the timer step still see the mode on in its last frame.
TEST(PowerTimers, TheLastFrameOfEachModeStillProtects) {
    World world;
    Player& p = world.state.player;
    p = {.x = 0, .y = 0, .hp = 100, .shield_on = 1, .shield_ticks = 2499};
    // With 2499 ticks the shield is still on, so the shot step leaves hp unchanged; once the timer
    // step turns it off, the same shot takes 16.
    world.game.apply_shot_damage();
    EXPECT_EQ(p.hp, 100);
    world.game.update_power_timers();
    EXPECT_EQ(p.shield_on, 0);
    world.game.apply_shot_damage();
    EXPECT_EQ(p.hp, 100 - 16);

    p = {.x = 0, .y = 50, .fly_on = 1, .fly_ticks = 4499};
    // Flying at 4499 ticks holds y at 50 under gravity; after the timer step turns it off, gravity
    // moves y to 51.
    world.game.apply_gravity();
    EXPECT_EQ(p.y, 50);
    world.game.update_power_timers();
    EXPECT_EQ(p.fly_on, 0);
    world.game.apply_gravity();
    EXPECT_EQ(p.y, 51);
}

}  // namespace
}  // namespace ledges::game
