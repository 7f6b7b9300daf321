#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "logging_platform.h"
#include "state_numbers.h"

namespace ledges::game {
namespace {

using testing::LoggingPlatform;
using testing::numbers_of;

struct KeyCase {
    std::string key;
    float fly_on;
    float dx, dy;
    float slide_dir;  // -1: unchanged
};

TEST(HandleKey, OnlyTheLowerCaseOneCharacterKeysMove) {
    const KeyCase cases[] = {
        {"4", 0, -1, 0, 1},
        {"6", 0, 1, 0, 2},
        {"4", 1, -1, 0, 1},
        {"8", 0, 0, 0, -1},
        {"2", 0, 0, 0, -1},
        {"8", 1, 0, -1, 0},
        {"2", 1, 0, 1, 0},
        {"8", 2, 0, 0, -1},
        {std::string("\0004", 2), 0, 0, 0, -1},
        {std::string("\0", 1), 1, 0, 0, -1},
        {"44", 0, 0, 0, -1},
        {"K", 1, 0, 0, -1},
        {"A", 0, 0, 0, -1},
        {"5", 0, 0, 0, -1},
        {" ", 0, 0, 0, -1},
    };
    for (const KeyCase& c : cases) {
        platform::HeadlessPlatform platform;
        Game game(platform);
        Player& player = game.state.player;
        player = {100, 50, 9000};
        player.fly_on = c.fly_on;
        player.slide_dir = 2;
        player.slide_ticks = 6;
        GameState expected = game.state;
        expected.player.x += c.dx;
        expected.player.y += c.dy;
        if (c.slide_dir >= 0) {
            expected.player.slide_dir = c.slide_dir;
        }
        game.handle_key(c.key);
        EXPECT_EQ(numbers_of(game.state), numbers_of(expected))
            << "key of " << c.key.size() << " bytes, first " << static_cast<int>(c.key[0])
            << ", fly " << c.fly_on;
    }
}

struct FireCase {
    std::string key;
    float dir;  // 0: no fire
};

// A fire key restarts the one bullet from the player whatever it was doing.
TEST(HandleKey, FireKeysRestartTheBulletFromThePlayer) {
    const FireCase cases[] = {
        {"a", 1}, {"d", 2}, {"w", 3}, {"x", 4}, {"D", 0}, {"W", 0}, {std::string("\0a", 2), 0},
    };
    for (const FireCase& c : cases) {
        platform::HeadlessPlatform platform;
        Game game(platform);
        game.state.player.x = 120;
        game.state.player.y = 70;
        game.state.bullet = {1, 3, 400, 30};
        game.handle_key(c.key);
        const Bullet& b = game.state.bullet;
        if (c.dir == 0) {
            EXPECT_EQ(b.x, 400) << c.key;
            EXPECT_EQ(b.dir, 3) << c.key;
        } else {
            EXPECT_EQ(b.on, 1) << c.key;
            EXPECT_EQ(b.dir, c.dir) << c.key;
            EXPECT_EQ(b.x, 120) << c.key;
            EXPECT_EQ(b.y, 75) << c.key;
        }
    }
}

TEST(PollKeyboard, EndsAfterTenThousandPollsWithoutAKey) {
    LoggingPlatform platform;
    Game game(platform);
    game.poll_keyboard();
    EXPECT_EQ(platform.polls(), 10000u);
    EXPECT_EQ(game.state.counters.idle_polls, 0);
    EXPECT_TRUE(game.state.counters.last_key.empty());
}

// A poll that finds a key neither counts nor resets the count: keys in the
// middle of the loop add one poll each.
TEST(PollKeyboard, KeysActAtOnceAndAddOnePollEach) {
    LoggingPlatform platform;
    platform.keys_at_poll = {{1, "4"}, {5000, "4"}, {5001, "A"}, {9999, "4"}};
    Game game(platform);
    game.state.player.x = 200;
    game.poll_keyboard();
    EXPECT_EQ(platform.polls(), 10004u);
    EXPECT_EQ(game.state.player.x, 197);
    EXPECT_EQ(game.state.counters.idle_polls, 0);
}

// A key at the poll that would have been the last one does not end the
// loop: it ends only on a poll without a key.
TEST(PollKeyboard, NeverEndsOnAPollThatFoundAKey) {
    LoggingPlatform platform;
    platform.keys_at_poll = {{10000, "6"}};
    Game game(platform);
    game.poll_keyboard();
    EXPECT_EQ(platform.polls(), 10001u);
    EXPECT_EQ(game.state.player.x, 1);
    EXPECT_TRUE(game.state.counters.last_key.empty());
}

// Hands out the given runs of polls and writes down how many polls each
// call allowed.
class RunsOfPolls : public platform::HeadlessPlatform {
  public:
    std::deque<platform::KeyPolls> runs;
    std::vector<std::uint64_t> allowed;

  protected:
    void poll_keys(std::uint64_t max_polls, platform::KeyPolls& polls) override {
        allowed.push_back(max_polls);
        if (runs.empty()) {
            ADD_FAILURE() << "more runs asked for than given";
            polls.idle_polls += max_polls;
            return;
        }
        polls.idle_polls += runs.front().idle_polls;
        polls.key = runs.front().key;
        runs.pop_front();
    }
};

// Each run may end at a key or, on a back end that stops early, at no key
// at all: the loop asks again for what is left until the idle polls are
// done.
TEST(PollKeyboard, AsksForTheIdlePollsLeftAfterEveryRun) {
    RunsOfPolls platform;
    platform.runs = {{3, "4"}, {0, "4"}, {4000, ""}, {0, "6"}, {5997, ""}};
    Game game(platform);
    game.state.player.x = 200;
    game.poll_keyboard();
    EXPECT_EQ(platform.allowed, (std::vector<std::uint64_t>{10000, 9997, 9997, 5997, 5997}));
    EXPECT_TRUE(platform.runs.empty());
    EXPECT_EQ(game.state.player.x, 199);
    EXPECT_EQ(game.state.player.slide_dir, 2);
    EXPECT_EQ(game.state.counters.idle_polls, 0);
    EXPECT_TRUE(game.state.counters.last_key.empty());
}

struct PollCase {
    float idle_before;
    std::vector<std::string> keys;
    std::uint64_t polls;
};

// The headless platform counts a run of idle polls in one step; the logging
// platform polls one at a time through read_key. Both leave the same polls,
// clock and state, whatever count the loop starts from.
TEST(PollKeyboard, RunsOfPollsLeaveWhatPollingOneByOneLeaves) {
    const PollCase cases[] = {
        {0, {}, 10000},
        {0, {"4", "4", "6", "8"}, 10004},
        {0, std::vector<std::string>(15, "a"), 10015},
        {9999, {}, 1},
        {9999, {"6"}, 2},
        {-3, {"2"}, 10004},
        {10000, {"4"}, 1},
    };
    for (const PollCase& c : cases) {
        platform::HeadlessPlatform in_runs(86399.5, 7);
        LoggingPlatform one_by_one(86399.5, 7);
        Game batched(in_runs);
        Game single(one_by_one);
        for (Game* game : {&batched, &single}) {
            game->state.counters.idle_polls = c.idle_before;
            game->state.player.x = 100;
            game->state.player.fly_on = 1;
        }
        for (const std::string& key : c.keys) {
            in_runs.press_key(key);
            one_by_one.press_key(key);
        }
        batched.poll_keyboard();
        single.poll_keyboard();
        EXPECT_EQ(in_runs.polls(), c.polls) << c.idle_before;
        EXPECT_EQ(one_by_one.polls(), c.polls) << c.idle_before;
        EXPECT_EQ(in_runs.seconds_since_midnight(), one_by_one.seconds_since_midnight());
        EXPECT_EQ(numbers_of(batched.state), numbers_of(single.state));
        EXPECT_EQ(batched.state.counters.last_key, single.state.counters.last_key);
    }
}

struct ThrowingPollCase {
    float idle_before;
    std::map<std::uint64_t, platform::KeyCode> keys_at_poll;
    std::uint64_t end_at_poll;
    float idle_after;
};

// A back end that ends the run from inside a poll: the idle polls before
// that poll count, as they do when polled one at a time, the polls before a
// key included.
TEST(PollKeyboard, IdlePollsBeforeAPollThatThrowsStillCount) {
    const ThrowingPollCase cases[] = {
        {0, {}, 1, 0},
        {0, {}, 5000, 4999},
        {0, {{10, "4"}}, 5000, 4998},
        {9990, {}, 3, 9992},
        {0, {{1, "4"}, {2, "4"}}, 3, 0},
    };
    for (const ThrowingPollCase& c : cases) {
        LoggingPlatform platform;
        platform.keys_at_poll = c.keys_at_poll;
        platform.end_at_poll = c.end_at_poll;
        Game game(platform);
        game.state.counters.idle_polls = c.idle_before;
        game.state.player.x = 100;
        EXPECT_THROW(game.poll_keyboard(), platform::ProgramEnded);
        EXPECT_EQ(game.state.counters.idle_polls, c.idle_after) << c.end_at_poll;
        EXPECT_EQ(game.state.player.x, 100 - static_cast<float>(c.keys_at_poll.size()))
            << c.end_at_poll;
    }
}

TEST(PollKeyboard, TakesKeysFromTheQueueInTheirOrder) {
    platform::HeadlessPlatform platform;
    Game game(platform);
    game.state.player.x = 200;
    for (const char* key : {"4", "4", "4", "6"}) {
        platform.press_key(key);
    }
    platform.press_key(std::string("\0K", 2));
    game.poll_keyboard();
    EXPECT_EQ(platform.polls(), 10005u);
    EXPECT_EQ(game.state.player.x, 198);
    EXPECT_EQ(game.state.player.slide_dir, 2);
}

struct EndCase {
    float hp;
    float kills;
    const char* tune;  // null: the game goes on
};

TEST(CheckEnd, LossComesFirstAndTheWinNeedsExactly180Kills) {
    const EndCase cases[] = {
        {1, 0, nullptr},       {0, 0, "cbf"},        {-4, 0, "cbf"},       {0, 180, "cbf"},
        {1, 180, "bbcdcbbgg"}, {9000, 181, nullptr}, {9000, 179, nullptr},
    };
    for (const EndCase& c : cases) {
        LoggingPlatform platform;
        Game game(platform);
        game.state.player.hp = c.hp;
        game.state.counters.kill_count = c.kills;
        bool ended = false;
        try {
            game.check_end();
        } catch (const platform::ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.tune != nullptr) << "hp " << c.hp << " kills " << c.kills;
        const std::vector<std::string> tunes = platform.calls("play_music");
        if (c.tune != nullptr) {
            EXPECT_EQ(tunes, std::vector<std::string>{std::string("play_music ") + c.tune});
        } else {
            EXPECT_TRUE(tunes.empty());
        }
    }
}

struct ScreenCase {
    End end;
    std::string message;
    std::string tune;
};

TEST(ShowEndScreen, ClearsPrintsOneLinePlaysTheTuneAndEnds) {
    const ScreenCase cases[] = {
        {End::loss, "game over :(", "cbf"},
        {End::win, "all emenies were defeated you win !! :)", "bbcdcbbgg"},
    };
    for (const ScreenCase& c : cases) {
        LoggingPlatform platform;
        Game game(platform);
        game.state.player.hp = 0;
        const std::string before = numbers_of(game.state);
        EXPECT_THROW(game.show_end_screen(c.end), platform::ProgramEnded);
        const std::vector<std::string> expected = {
            "clear_screen",
            "print_fit_check \"" + c.message + "\"",
            "print_string \"" + c.message + "\"",
            "print_string \"\" line_end",
            "play_music " + c.tune,
        };
        std::vector<std::string> log = platform.log;
        log.resize(std::min(log.size(), expected.size()));
        EXPECT_EQ(log, expected);
        EXPECT_EQ(numbers_of(game.state), before);
        ASSERT_EQ(platform.tunes().size(), 1u);
        EXPECT_EQ(platform.tunes()[0].notes, c.tune);
    }
}

// A frame that ends at a fall-off runs no later step: nothing moves, nothing
// is tested and no key is read.
TEST(RunFrame, FallOffEndsTheFrameBeforeTheEnemiesAndThePolling) {
    LoggingPlatform platform;
    Game game(platform);
    GameState& s = game.state;
    for (Platform& p : s.platforms) {
        p = {1000, 0, 600, 600, PlatformKind::plain};
    }
    s.player.x = 300;
    s.player.y = 312;
    s.player.hp = 0;
    s.enemies[0] = {1, 1, 3, 100, 100};
    s.bullet = {1, 2, 50, 50};
    s.pickups[0] = {1, 1, 300, 250};
    s.player.shield_on = 1;
    s.player.shield_ticks = 7;
    s.counters.level_count = 40;
    platform.press_key("6");

    EXPECT_EQ(game.run_frame(), FrameEnd::fell_off);
    EXPECT_EQ(platform.polls(), 0u);
    EXPECT_EQ(s.player.y, 1);
    EXPECT_EQ(s.player.x, 300);
    EXPECT_EQ(s.enemies[0].y, 1);
    EXPECT_EQ(s.enemies[0].x, 100);
    EXPECT_EQ(s.bullet.x, 50);
    EXPECT_EQ(s.player.shield_ticks, 7);
    EXPECT_EQ(s.boots.on, 0);
    EXPECT_EQ(platform.keys().size(), 1);
    EXPECT_TRUE(platform.calls("seed_random").empty()) << "no roll, no placement";
}

TEST(RunFrame, FrameEndsAfterItsPollingWhenNothingFalls) {
    LoggingPlatform platform;
    Game game(platform);
    game.start_game();
    game.start_level();
    EXPECT_EQ(game.run_frame(), FrameEnd::polled);
    EXPECT_EQ(platform.polls(), 10000u);
    EXPECT_EQ(game.state.player.y, 9);
    EXPECT_EQ(game.state.player.on_ground, 1);
}

// The game loop goes from a fall-off straight to a new level and then to the
// next frame; the window closing while keys are polled ends it.
TEST(GameMain, StartsTheGameAndStartsANewLevelAfterAFallOff) {
    LoggingPlatform platform;
    Game game(platform);
    game.state.player.fly_on = 1;  // start_game leaves it alone
    for (std::uint64_t poll = 1; poll <= 305; ++poll) {
        platform.keys_at_poll[poll] = "2";
    }
    platform.end_at_poll = 10305 + 5000;
    EXPECT_THROW(game.game_main(), platform::ProgramEnded);
    EXPECT_EQ(platform.log.front(), "set_screen_mode 9");
    EXPECT_EQ(game.state.counters.level_count, 2);
    EXPECT_EQ(game.state.player.y, 1);
    EXPECT_EQ(game.state.player.hp, 9000);
}

}  // namespace
}  // namespace ledges::game
