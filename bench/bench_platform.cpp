// The platform core's hot paths, each beside the floor it is held to, the
// floor working on the very buffers of the path it bounds (this machine's
// memset and memcpy run at different speeds in different allocations):
//   clear_screen  against a bare memset of the same page          (at most 1.2x)
//   page_to_rgba  against a memcpy into the same RGBA frame       (at most 2x)
// The ratios are printed after the table.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_report.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"
#include "platform/palette.h"

namespace {

using ledges::platform::HeadlessPlatform;
using ledges::platform::kRgbaFrameBytes;
using ledges::platform::Page;

// One set for the whole program, so that every repetition of a path and of
// its floor, in whatever order they run, touches the same memory.
struct Buffers {
    HeadlessPlatform platform;
    Page busy_page;
    std::vector<std::uint8_t> rgba_source = std::vector<std::uint8_t>(kRgbaFrameBytes, 0x55);
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(kRgbaFrameBytes);

    Buffers() {
        for (int i = 0; i < Page::kPixelCount; ++i) {
            busy_page.data()[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
        }
    }
};

Buffers& buffers() {
    static const auto shared = std::make_unique<Buffers>();
    return *shared;
}

void BM_ClearScreen(benchmark::State& state) {
    HeadlessPlatform& platform = buffers().platform;
    for (auto _ : state) {
        platform.clear_screen();
        benchmark::DoNotOptimize(platform.page().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearScreen);

void BM_MemsetPage(benchmark::State& state) {
    // The platform hands out its page read-only; the floor writes it all the same.
    auto* page = const_cast<std::uint8_t*>(buffers().platform.page().data());
    for (auto _ : state) {
        std::memset(page, 0, Page::kPixelCount);
        benchmark::DoNotOptimize(page);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetPage);

void BM_PageToRgba(benchmark::State& state) {
    Buffers& shared = buffers();
    for (auto _ : state) {
        ledges::platform::page_to_rgba(shared.busy_page, shared.frame.data());
        benchmark::DoNotOptimize(shared.frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageToRgba);

void BM_MemcpyFrame(benchmark::State& state) {
    Buffers& shared = buffers();
    for (auto _ : state) {
        std::memcpy(shared.frame.data(), shared.rgba_source.data(), kRgbaFrameBytes);
        benchmark::DoNotOptimize(shared.frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

// The headless poll the replay tool makes about 10^9 times in a long run.
void BM_HeadlessReadKey(benchmark::State& state) {
    HeadlessPlatform platform;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform.read_key());
    }
}
BENCHMARK(BM_HeadlessReadKey);

}  // namespace

int main(int argc, char** argv) {
    return ledges::bench::run_benchmarks(argc, argv,
                                         {
                                             {"BM_ClearScreen", "BM_MemsetPage", 1.2},
                                             {"BM_PageToRgba", "BM_MemcpyFrame", 2.0},
                                         });
}
