/*
 * Checks start_game and start_level against a LoggingPlatform. The first thing start_game asks of
 * the platform is screen mode 9, and it leaves every number at its default except hp 9000, x 200
 * and y 8. start_level then sets level_count to 1 and places platform 0, plain, at row 21 over
 * 150..250, while no enemy or pick-up is active.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "logging_platform.h"
#include "state_numbers.h"

namespace ledges::game {
namespace {

using testing::LoggingPlatform;
using testing::numbers_of;

TEST(StartGame, SelectsTheModeFirstThenGivesTheThreeStartValues) {
    LoggingPlatform platform;
    Game game(platform);
    game.start_game();

    ASSERT_FALSE(platform.log.empty());
    EXPECT_EQ(platform.log.front(), "set_screen_mode 9");
    GameState expected;
    expected.player.hp = 9000;
    expected.player.x = 200;
    expected.player.y = 8;
    // numbers_of covers every number in the state, so any other field away from its default fails.
    EXPECT_EQ(numbers_of(game.state), numbers_of(expected));
    EXPECT_TRUE(game.state.counters.last_key.empty());
}

TEST(StartGame, FirstLevelLeavesEverythingButThePlatformsAtTheStartValues) {
    LoggingPlatform platform;
    Game game(platform);
    game.start_game();
    game.start_level();

    const GameState& s = game.state;
    EXPECT_EQ(s.counters.level_count, 1);
    EXPECT_EQ(s.platforms[0].y, 21);
    EXPECT_EQ(s.platforms[0].x1, 150);
    EXPECT_EQ(s.platforms[0].x2, 250);
    EXPECT_EQ(s.platforms[0].kind, PlatformKind::plain);

    // With the platforms and level_count put back to their defaults, the rest must equal a freshly
    // started state.
    GameState expected = s;
    expected.platforms = GameState{}.platforms;
    expected.counters.level_count = 0;
    GameState started;
    started.player.hp = 9000;
    started.player.x = 200;
    started.player.y = 8;
    EXPECT_EQ(numbers_of(expected), numbers_of(started));
    for (const Enemy& enemy : s.enemies) {
        EXPECT_NE(enemy.active, 1);
    }
    for (const PickupItem& item : s.pickups) {
        EXPECT_NE(item.active, 1);
    }
}

}  // namespace
}  // namespace ledges::game
