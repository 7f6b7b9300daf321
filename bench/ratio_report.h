#pragma once

// A benchmark program's verdict: after the table, one line for each path
// held to a floor measured in the same run,
//   ratio BM_Path / BM_Floor  1.07  (target at most 1.2)
// from the medians of the repetitions (or the single run's figures), and an
// exit code that is not 0 when a benchmark failed or a ratio missed its
// target. The figure compared is each run's time, which a benchmark that
// sets its own (UseManualTime) chooses.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ledges::bench {

struct Bound {
    const char* path;
    const char* floor;
    double target;  // the path's time may be at most this many times the floor's
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<Bound> bounds) : bounds_(std::move(bounds)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                failures_.push_back(name + ": " + run.error_message);
            } else if (run.run_type == Run::RT_Aggregate) {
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
        for (const Bound& bound : bounds_) {
            report(bound);
        }
        for (const std::string& failure : failures_) {
            std::printf("FAILED %s\n", failure.c_str());
        }
        std::fflush(stdout);
    }

    // Every benchmark ran, and every ratio printed is within its target.
    bool passed() const { return failures_.empty(); }

  private:
    // A pair that --benchmark_filter left half out, or that has a failed
    // half, has no line; a failure has one of its own.
    void report(const Bound& bound) {
        const double path = median(bound.path);
        const double floor = median(bound.floor);
        if (path <= 0 || floor <= 0) {
            return;
        }
        const double ratio = path / floor;
        const bool met = ratio <= bound.target;
        std::printf("ratio %s / %s  %.2f  (target at most %.1f)%s\n", bound.path, bound.floor,
                    ratio, bound.target, met ? "" : "  OVER");
        if (!met) {
            failures_.push_back(std::string(bound.path) + " / " + bound.floor + " is over " +
                                "its target");
        }
    }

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

    std::vector<Bound> bounds_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> times_;
    std::vector<std::string> failures_;
};

// Runs the benchmarks chosen on the command line and reports them with their
// ratios; returns the program's exit code.
inline int run_benchmarks(int argc, char** argv, std::vector<Bound> bounds) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(bounds));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.passed() ? 0 : 1;
}

}  // namespace ledges::bench
