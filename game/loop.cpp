#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "game/game.h"

namespace ledges::game {

namespace {

// A frame's polling ends on the poll without a key that brings the count up
// to this; polls that find a key neither count nor reset it.
constexpr float kIdlePollsPerFrame = 10000;

constexpr float kBulletOffsetY = 5;

struct FireKey {
    std::string_view key;
    float dir;
};
constexpr FireKey kFireKeys[] = {{"a", 1}, {"d", 2}, {"w", 3}, {"x", 4}};

struct EndScreen {
    std::string_view message;
    std::string_view tune;
};
constexpr EndScreen kLossScreen = {"game over :(", "cbf"};
constexpr EndScreen kWinScreen = {"all emenies were defeated you win !! :)", "bbcdcbbgg"};

constexpr float kWinningKillCount = 180;

// The longest run of polls to hand the platform: the count is tested after
// every idle poll, and within this many only the last idle poll can bring it
// up to kIdlePollsPerFrame. Play only ever leaves a whole count from 0 to
// below kIdlePollsPerFrame here; any other goes a poll at a time, as polling
// one by one takes it.
std::uint64_t idle_polls_to_end(float idle_polls) {
    if (idle_polls >= 0 && idle_polls < kIdlePollsPerFrame &&
        std::trunc(idle_polls) == idle_polls) {
        return static_cast<std::uint64_t>(kIdlePollsPerFrame - idle_polls);
    }
    return 1;
}

}  // namespace

void Game::game_main() {
    start_game();
    for (;;) {
        start_level();
        while (run_frame() == FrameEnd::polled) {
        }
    }
}

FrameEnd Game::run_frame() {
    draw_frame();
    apply_shot_damage();
    apply_gravity();
    reset_ground_flag();
    stand_on_platforms();
    scorch_platforms();
    sink_platforms();
    // A fall below the bottom skips the rest of the frame, its end test and
    // its polling included: keys pressed meanwhile wait in the queue.
    if (apply_screen_edges()) {
        return FrameEnd::fell_off;
    }
    update_enemies();
    update_bullet();
    update_pickups();
    update_power_timers();
    update_boots();
    check_end();
    poll_keyboard();
    return FrameEnd::polled;
}

// The loss is tested first, and the win needs the count to stand at exactly
// 180 here: a frame that passes from 179 to 181 never wins.
void Game::check_end() {
    if (state.player.hp < 1) {
        show_end_screen(End::loss);
    } else if (state.counters.kill_count == kWinningKillCount) {
        show_end_screen(End::win);
    }
}

void Game::poll_keyboard() {
    GameCounters& counters = state.counters;
    for (;;) {
        platform::KeyPolls polls;
        try {
            platform_.poll_for_key(idle_polls_to_end(counters.idle_polls), polls);
        } catch (...) {
            // A back end that ends the run from inside a poll: the idle polls
            // before it count, as they do when polled one at a time.
            counters.idle_polls += static_cast<float>(polls.idle_polls);
            throw;
        }
        // Whole counts below kIdlePollsPerFrame add exactly, as one by one.
        counters.idle_polls += static_cast<float>(polls.idle_polls);
        counters.last_key = std::move(polls.key);
        if (!counters.last_key.empty()) {
            handle_key(counters.last_key);
        }
        if (counters.idle_polls == kIdlePollsPerFrame) {
            counters.idle_polls = 0;
            return;
        }
    }
}

// A key acts only when its whole text equals an entry, length included, so
// upper-case letters and the two-byte extended keys change nothing.
void Game::handle_key(const platform::KeyCode& key) {
    Player& player = state.player;
    if (key == "4") {
        player.x -= 1;
        player.slide_dir = 1;
    }
    if (key == "6") {
        player.x += 1;
        player.slide_dir = 2;
    }
    // Without flying, "8" and "2" leave even the slide direction alone.
    if (key == "8" && player.fly_on == 1) {
        player.y -= 1;
        player.slide_dir = 0;
    }
    if (key == "2" && player.fly_on == 1) {
        player.y += 1;
        player.slide_dir = 0;
    }
    // A fire key restarts the one bullet from the player, in flight or not.
    for (const FireKey& fire : kFireKeys) {
        if (key == fire.key) {
            state.bullet.x = player.x;
            state.bullet.y = player.y + kBulletOffsetY;
            state.bullet.dir = fire.dir;
            state.bullet.on = 1;
        }
    }
}

void Game::show_end_screen(End end) {
    const EndScreen& screen = end == End::loss ? kLossScreen : kWinScreen;
    platform_.clear_screen();
    platform_.print_fit_check(screen.message);
    platform_.print_string(screen.message);
    platform_.print_string("", true);
    platform_.play_music(screen.tune);
    platform_.end_program();
}

}  // namespace ledges::game
