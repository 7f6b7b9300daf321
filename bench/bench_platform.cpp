// The platform core's hot paths, each beside the floor it is held to:
//   clear_screen        against a bare memset of the page     (at most 1.2x)
//   page_to_rgba        against a memcpy of the RGBA frame    (at most 2x)
//   an empty key poll   against a bare sched_yield            (at most 1.3x)
// The ratios are printed after the table.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/keyboard_queue.h"
#include "platform/page.h"
#include "platform/palette.h"

namespace {

using ledges::platform::HeadlessPlatform;
using ledges::platform::KeyboardQueue;
using ledges::platform::kRgbaFrameBytes;
using ledges::platform::Page;

void BM_ClearScreen(benchmark::State& state) {
    auto platform = std::make_unique<HeadlessPlatform>();
    for (auto _ : state) {
        platform->clear_screen();
        benchmark::DoNotOptimize(platform->page().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearScreen);

void BM_MemsetPage(benchmark::State& state) {
    std::vector<std::uint8_t> page(Page::kPixelCount);
    for (auto _ : state) {
        std::memset(page.data(), 0, page.size());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetPage);

std::unique_ptr<Page> busy_page() {
    auto page = std::make_unique<Page>();
    for (int i = 0; i < Page::kPixelCount; ++i) {
        page->data()[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    }
    return page;
}

void BM_PageToRgba(benchmark::State& state) {
    const std::unique_ptr<Page> page = busy_page();
    std::vector<std::uint8_t> frame(kRgbaFrameBytes);
    for (auto _ : state) {
        ledges::platform::page_to_rgba(*page, frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageToRgba);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> source(kRgbaFrameBytes, 0x55);
    std::vector<std::uint8_t> frame(kRgbaFrameBytes);
    for (auto _ : state) {
        std::memcpy(frame.data(), source.data(), frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

// What the desktop read_key does when no key waits: one yield, then a pop
// of the empty queue.
void BM_EmptyKeyPoll(benchmark::State& state) {
    KeyboardQueue queue;
    for (auto _ : state) {
        sched_yield();
        benchmark::DoNotOptimize(queue.pop());
    }
}
BENCHMARK(BM_EmptyKeyPoll);

void BM_SchedYield(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(sched_yield());
    }
}
BENCHMARK(BM_SchedYield);

// The headless poll the replay tool makes about 10^9 times in a long run.
void BM_HeadlessReadKey(benchmark::State& state) {
    HeadlessPlatform platform;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform.read_key());
    }
}
BENCHMARK(BM_HeadlessReadKey);

// Prints each benchmark beside its floor once the table is done, from the
// median of the repetitions when there are several.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    medians_[name] = run.GetAdjustedRealTime();
                }
            } else {
                times_[name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        struct Pair {
            const char* measured;
            const char* floor;
            double target;
        };
        const Pair pairs[] = {
            {"BM_ClearScreen", "BM_MemsetPage", 1.2},
            {"BM_PageToRgba", "BM_MemcpyFrame", 2.0},
            {"BM_EmptyKeyPoll", "BM_SchedYield", 1.3},
        };
        for (const Pair& pair : pairs) {
            const double measured = median(pair.measured);
            const double floor = median(pair.floor);
            if (measured <= 0 || floor <= 0) {
                continue;
            }
            const double ratio = measured / floor;
            std::printf("ratio %-16s / %-15s %5.2f  (target at most %.1f)%s\n", pair.measured,
                        pair.floor, ratio, pair.target, ratio <= pair.target ? "" : "  OVER");
        }
    }

  private:
    double median(const std::string& name) {
        if (const auto found = medians_.find(name); found != medians_.end()) {
            return found->second;
        }
        std::vector<double>& times = times_[name];
        if (times.empty()) {
            return 0;
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
