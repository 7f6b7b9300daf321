// A replayed frame of the whole game, beside the floor it is held to, a
// memset of the page the replay draws on:
//   a frame without a trace                 (at most 3x)
//   a frame with its trace line to a file   (at most 8x)
// The games walk, fire and fly through the levels on a random key script,
// and start again when one ends.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "platform/page.h"
#include "tools/key_script.h"
#include "tools/output_file.h"
#include "tools/replay_run.h"
#include "tools/trace_writer.h"

namespace {

using ledges::platform::Page;
using ledges::replay::KeyScript;
using ledges::replay::Replay;

constexpr std::uint64_t kScriptFrames = 200000;

// Runs of steps one way or the other, a fire key now and then and a flying
// key more rarely: play that falls through level after level.
KeyScript play_script(std::uint32_t seed) {
    static const char* const kFire[] = {"a", "d", "w", "x"};
    std::mt19937 rng(seed);
    KeyScript script;
    std::uint64_t steps_left = 0;
    const char* step = "6";
    for (std::uint64_t frame = 1; frame <= kScriptFrames; ++frame) {
        if (steps_left == 0 && rng() % 6 == 0) {
            steps_left = 5 + rng() % 120;
            step = rng() % 2 == 0 ? "4" : "6";
        }
        if (steps_left > 0) {
            --steps_left;
            script.add(frame, step);
        }
        if (rng() % 10 == 0) {
            script.add(frame, kFire[rng() % 4]);
        }
        if (rng() % 25 == 0) {
            script.add(frame, rng() % 2 == 0 ? "8" : "2");
        }
    }
    return script;
}

// One game after another on the same script, for as many frames as the
// benchmark asks; a new game is made outside the timing.
class Games {
  public:
    Games() : replay_(std::make_unique<Replay>(kSettings, play_script(kSeed))) {}

    ledges::replay::FrameRecord next_frame(benchmark::State& state) {
        if (replay_->ended() || replay_->frames_run() == kScriptFrames) {
            state.PauseTiming();
            replay_ = std::make_unique<Replay>(kSettings, play_script(kSeed));
            state.ResumeTiming();
        }
        return replay_->run_frame();
    }

    // The replay platform's own page, which every frame draws on.
    std::uint8_t* page() { return const_cast<std::uint8_t*>(replay_->platform().page().data()); }

  private:
    static constexpr ledges::replay::RunSettings kSettings{43200, 1};
    static constexpr std::uint32_t kSeed = 2024;
    std::unique_ptr<Replay> replay_;
};

void BM_ReplayFrame(benchmark::State& state) {
    Games games;
    for (auto _ : state) {
        benchmark::DoNotOptimize(games.next_frame(state).polls);
    }
}
BENCHMARK(BM_ReplayFrame)->Unit(benchmark::kMicrosecond);

// The trace goes to a temporary file of the tool's own output, which is
// dropped at the end rather than put in place.
void BM_ReplayFrameWithTrace(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ledges_bench_trace_" + std::to_string(getpid())))
                                 .string();
    ledges::replay::OutputFile output(path);
    ledges::replay::TraceWriter writer(output);
    Games games;
    for (auto _ : state) {
        writer.write(games.next_frame(state));
    }
}
BENCHMARK(BM_ReplayFrameWithTrace)->Unit(benchmark::kMicrosecond);

// The floor: one memset of the page that the replay draws on.
void BM_MemsetPage(benchmark::State& state) {
    Games games;
    games.next_frame(state);
    std::uint8_t* page = games.page();
    for (auto _ : state) {
        std::memset(page, 0, Page::kPixelCount);
        benchmark::DoNotOptimize(page);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return ledges::bench::run_benchmarks(argc, argv,
                                         {{"BM_ReplayFrame", "BM_MemsetPage", 3.0},
                                          {"BM_ReplayFrameWithTrace", "BM_MemsetPage", 8.0}});
}
