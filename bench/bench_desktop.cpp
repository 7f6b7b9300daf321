// The desktop back end's costs, with all its threads running as in the
// program: per frame shown, the processor time of the housekeeping and
// display threads (and of the threads the OpenGL library runs for them)
// against the page-to-RGBA conversion alone; and the game's frame rate with
// no key pressed. Showing frames needs an X display, for instance
//   scripts/e2e-xvfb build/release/bench/bench_desktop

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "game/game.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/display_window.h"
#include "platform/headless/headless_platform.h"
#include "platform/palette.h"

namespace {

using ledges::game::FrameEnd;
using ledges::game::Game;
using ledges::platform::DesktopPlatform;
using ledges::platform::DisplayWindow;

DesktopPlatform* desktop = nullptr;
DisplayWindow* window = nullptr;

double cpu_seconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// The first frame of a game, as the conversion sees it in play.
ledges::platform::HeadlessPlatform& first_frame() {
    static ledges::platform::HeadlessPlatform platform;
    static const bool drawn = [] {
        Game game(platform);
        game.start_game();
        game.start_level();
        game.draw_frame();
        return true;
    }();
    (void)drawn;
    return platform;
}

double seconds_per_conversion() {
    constexpr int kConversions = 2000;
    std::vector<std::uint8_t> rgba(ledges::platform::kRgbaFrameBytes);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kConversions; ++i) {
        ledges::platform::page_to_rgba(first_frame().page(), rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kConversions;
}

void BM_PageToRgba(benchmark::State& run) {
    std::vector<std::uint8_t> rgba(ledges::platform::kRgbaFrameBytes);
    for (auto _ : run) {
        ledges::platform::page_to_rgba(first_frame().page(), rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageToRgba);

// One iteration is one frame put on the screen. The process's processor
// time less this thread's is that of the layer's threads and the library's.
void BM_ShownFrame(benchmark::State& run) {
    if (window == nullptr) {
        run.SkipWithError("needs an X display: run it under scripts/e2e-xvfb");
        return;
    }
    const double process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double own_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const std::uint64_t shown_start = window->frames_shown();
    std::uint64_t shown = shown_start;
    for (auto _ : run) {
        while (window->frames_shown() == shown) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        shown = window->frames_shown();
    }
    const double layer_cpu = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start) -
                             (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - own_start);
    const double per_frame = layer_cpu / static_cast<double>(shown - shown_start);
    run.counters["cpu_us_per_frame"] = per_frame * 1e6;
    run.counters["times_conversion"] = per_frame / seconds_per_conversion();
    run.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(shown - shown_start), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShownFrame)->UseRealTime()->Iterations(300);

// The game's pace with no key pressed: each frame polls the keyboard 10000
// times, one yield of the processor each. The hit points are kept up so
// that the enemies never end the game.
void BM_GameFrameIdle(benchmark::State& run) {
    Game game(*desktop);
    game.start_game();
    game.start_level();
    for (auto _ : run) {
        game.state.player.hp = 9000;
        if (game.run_frame() == FrameEnd::fell_off) {
            game.start_level();
        }
    }
    run.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(run.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrameIdle)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto platform = std::make_unique<DesktopPlatform>();
    desktop = platform.get();
    platform->start_housekeeping();
    {
        // The page shows a game's first frame while frames are shown.
        Game game(*platform);
        game.start_game();
        game.start_level();
        game.draw_frame();
    }

    std::unique_ptr<DisplayWindow> shown;
    std::thread display;
    const char* name = std::getenv("DISPLAY");
    if (name != nullptr && *name != '\0') {
        shown = std::make_unique<DisplayWindow>(*platform);
        window = shown.get();
        display = std::thread([] { window->run(); });
        while (window->frames_shown() < 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    benchmark::RunSpecifiedBenchmarks();

    if (display.joinable()) {
        platform->request_end(0);
        display.join();
    }
    platform->stop();
    benchmark::Shutdown();
    return 0;
}
