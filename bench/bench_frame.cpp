// One frame's work without its polling loop, against a bare clear of the
// page by memset, in the same run. The frame's counter times_memset is its
// time over the memset's, both measured in the frame's own run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"

namespace {

using ledges::game::Game;
using ledges::game::GameState;

// A level in play: all three enemies present and level with their targets,
// their shots in flight, the bullet flying, all three items on the page and
// the player standing on the start platform.
GameState typical_state(Game& game) {
    game.start_game();
    game.start_level();
    GameState s = game.state;
    s.player.y = 9;
    s.player.on_ground = 1;
    s.enemies[0] = {1, 1, 3, 400, 9};
    s.enemies[1] = {1, 1, 3, 100, 9};
    s.enemies[2] = {1, 1, 5, 500, -91};
    s.shots[0] = {380, 9, 1};
    s.shots[1] = {120, 9, 1};
    s.shots[2] = {450, 60, 1};
    s.bullet = {1, 2, 250, 14};
    s.pickups[0] = {1, 1, 100, 250};
    s.pickups[1] = {1, 1, 300, 260};
    s.pickups[2] = {1, 1, 450, 270};
    return s;
}

void clear_by_memset(const ledges::platform::Page& page) {
    std::memset(const_cast<std::uint8_t*>(page.data()), 0, ledges::platform::Page::kPixelCount);
    benchmark::ClobberMemory();
}

double seconds_per_memset(const ledges::platform::Page& page) {
    constexpr int kClears = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kClears; ++i) {
        clear_by_memset(page);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kClears;
}

void BM_PageMemset(benchmark::State& run) {
    ledges::platform::HeadlessPlatform platform;
    for (auto _ : run) {
        clear_by_memset(platform.page());
    }
}
BENCHMARK(BM_PageMemset);

void BM_FrameWithoutPolling(benchmark::State& run) {
    ledges::platform::HeadlessPlatform platform;
    Game game(platform);
    const GameState typical = typical_state(game);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : run) {
        // Every frame starts from the same state, so the work stays typical.
        game.state = typical;
        game.draw_frame();
        game.apply_shot_damage();
        game.apply_gravity();
        game.reset_ground_flag();
        game.stand_on_platforms();
        game.scorch_platforms();
        game.sink_platforms();
        game.apply_screen_edges();
        game.update_enemies();
        game.update_bullet();
        game.update_pickups();
        game.update_power_timers();
        game.update_boots();
        game.check_end();
        benchmark::ClobberMemory();
    }
    const double frame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(run.iterations());
    run.counters["times_memset"] = frame / seconds_per_memset(platform.page());
}
BENCHMARK(BM_FrameWithoutPolling);

}  // namespace

BENCHMARK_MAIN();
