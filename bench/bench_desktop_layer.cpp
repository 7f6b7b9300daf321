// How soon the desktop layer does what it must, and how little processor
// time its waits take: bounds that hold on a quiet machine, so they are
// measured here rather than in the tests. A benchmark whose worst
// repetition is past its bound fails, and the program then ends with 1.
// The end of the program needs an X display, for instance
//   scripts/e2e-xvfb build/release/bench/bench_desktop_layer

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop/desktop_platform.h"
#include "platform/music.h"
#include "platform/page.h"

#ifdef LEDGES_PROGRAM
#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/x_client.h"
#endif

namespace {

using ledges::platform::DesktopPlatform;
using ledges::platform::Platform;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kRepetitions = 5;

bool any_failed = false;

void fail(benchmark::State& state, const std::string& message) {
    any_failed = true;
    state.SkipWithError(message.c_str());
}

double cpu_seconds(pthread_t thread) {
    clockid_t clock = 0;
    timespec time{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return -1.0;
    }
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// Each repetition measures once, in seconds (nothing when it failed, having
// said why); the worst of them is held against the bound, and the mean and
// the worst are reported either way.
template <typename Measurement>
void bound_worst(benchmark::State& state, double bound, const char* what, Measurement measure) {
    double sum = 0.0;
    double worst = 0.0;
    for (auto _ : state) {
        const std::optional<double> seconds = measure();
        if (!seconds) {
            return;
        }
        state.SetIterationTime(*seconds);
        sum += *seconds;
        worst = std::max(worst, *seconds);
    }
    state.counters["mean_s"] = sum / kRepetitions;
    state.counters["worst_s"] = worst;
    state.counters["bound_s"] = bound;
    if (worst > bound) {
        char text[200];
        std::snprintf(text, sizeof text, "%s took %.3f s, over the bound of %.3f s", what, worst,
                      bound);
        fail(state, text);
    }
}

// Processor time of a frozen game's read_key, from the thread's start to
// 150 ms later: it waits without spinning.
void BM_FrozenGameCpu(benchmark::State& state) {
    bound_worst(state, 0.03, "150 ms frozen", []() -> std::optional<double> {
        DesktopPlatform platform;
        platform.freeze_key();
        std::thread game([&] { (void)platform.read_key(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const double cpu = cpu_seconds(game.native_handle());
        platform.deliver_key("x");
        game.join();
        return cpu;
    });
}
BENCHMARK(BM_FrozenGameCpu)->Iterations(kRepetitions)->UseManualTime();

// Processor time of the wait for a key after the end prompt, over 200 ms.
void BM_EndPromptWaitCpu(benchmark::State& state) {
    bound_worst(state, 0.02, "200 ms of waiting for a key", []() -> std::optional<double> {
        DesktopPlatform platform;
        std::atomic<pthread_t> game_thread{};
        std::atomic<bool> started{false};
        platform.start_game([&](Platform& game) {
            game_thread = pthread_self();
            started = true;
            game.set_screen_mode(ledges::platform::kMode640x350);
            game.end_program();
        });
        while (!started) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double before = cpu_seconds(game_thread);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpu = cpu_seconds(game_thread) - before;
        platform.stop();
        return cpu;
    });
}
BENCHMARK(BM_EndPromptWaitCpu)->Iterations(kRepetitions)->UseManualTime();

// play_music's whole call, the tune's rendering included, past the wait the
// tune player asks for.
void BM_PlayMusicOverrun(benchmark::State& state) {
    const double due = ledges::platform::render_tune("cbf").wait_seconds;
    bound_worst(state, 0.5, "play_music past its wait", [due]() -> std::optional<double> {
        DesktopPlatform platform;
        const auto start = Clock::now();
        platform.play_music("cbf");
        return Seconds(Clock::now() - start).count() - due;
    });
}
BENCHMARK(BM_PlayMusicOverrun)->Iterations(kRepetitions)->UseManualTime();

// stop() while the game waits: in a tune's wait (0) or for the key after the
// end prompt (1).
void BM_StopDuringAWait(benchmark::State& state) {
    const bool in_tune = state.range(0) == 0;
    bound_worst(state, 0.3, "stop()", [in_tune]() -> std::optional<double> {
        DesktopPlatform platform;
        platform.start_game([in_tune](Platform& game) {
            if (in_tune) {
                game.play_music("bbcdcbbgg");
            } else {
                game.set_screen_mode(ledges::platform::kMode640x350);
                game.end_program();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = Clock::now();
        platform.stop();
        return Seconds(Clock::now() - start).count();
    });
}
BENCHMARK(BM_StopDuringAWait)->Arg(0)->Arg(1)->Iterations(kRepetitions)->UseManualTime();

#ifdef LEDGES_PROGRAM
// One connection for the whole run: an X server that loses its last client
// resets, and refuses connections meanwhile.
ledges::testing::XClient* x_client() {
    static ledges::testing::XClient* const client = [] {
        const char* display = std::getenv("DISPLAY");
        return display == nullptr || *display == '\0' ? nullptr
                                                      : new ledges::testing::XClient(display);
    }();
    return client;
}

// The ledges program from the moment Alt+F4 is sent (0) or the window is
// asked to close (1), once its first frame is on show, to its exit.
void BM_ProgramEnd(benchmark::State& state) {
    using ledges::testing::ChildProcess;
    constexpr auto kPatience = std::chrono::seconds(60);
    if (x_client() == nullptr) {
        fail(state, "needs an X display: run it under scripts/e2e-xvfb");
        return;
    }
    ledges::testing::XClient& client = *x_client();
    const bool by_key = state.range(0) == 0;
    const char* what = by_key ? "Alt+F4 to the end" : "closing to the end";
    bound_worst(state, 1.0, what, [&]() -> std::optional<double> {
        ChildProcess program(LEDGES_PROGRAM, {}, {{"ALSOFT_DRIVERS", "null"}});
        const unsigned long window = client.wait_for_window("ledges", kPatience);
        if (window == 0) {
            fail(state, "no window titled \"ledges\" appeared: " + program.standard_error());
            return std::nullopt;
        }
        client.move(window, 0, 0);
        client.focus(window);
        const auto shown_by = Clock::now() + kPatience;
        while (client.geometry(window).height != ledges::platform::Page::kHeight) {
            if (Clock::now() >= shown_by) {
                fail(state, "the window never showed a frame");
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        const auto start = Clock::now();
        if (by_key) {
            client.send_keys({"alt+F4"});
        } else {
            client.request_close(window);
        }
        const std::optional<int> code = program.wait_for_exit(kPatience);
        const double took = Seconds(Clock::now() - start).count();
        if (code != 0) {
            fail(state, "the program did not end with 0: " + program.standard_error());
            return std::nullopt;
        }
        return took;
    });
}
BENCHMARK(BM_ProgramEnd)->Arg(0)->Arg(1)->Iterations(kRepetitions)->UseManualTime();
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (any_failed) {
        std::fprintf(stderr, "bench_desktop_layer: a benchmark failed or went past its bound\n");
        return 1;
    }
    return 0;
}
