// Long runs of the whole game on random key scripts, checking after every
// frame the invariants that hold between frames. A failure names the run's
// clock settings, the frame and a key script file that reproduce it with
// ledges-replay.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/corpus/corpus.h"
#include "tools/key_script.h"
#include "tools/replay_run.h"

namespace ledges::game {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Frames of one soak run; there are kRuns.size() runs. The sanitizer builds
// run 800,000 frames in all, the plain build two and a half times as many.
constexpr std::uint64_t kFramesPerRun = kSanitized ? 100000 : 250000;

// ---- random key scripts ---------------------------------------------------

// Walks come in runs, so that the figure leaves platforms and falls through
// level after level; fire keys, flying keys and keys that do nothing are
// sprinkled in between.
std::string make_key_script(std::uint32_t seed, std::uint64_t frames) {
    static const std::array<platform::KeyCode, 4> kFire = {"a", "d", "w", "x"};
    static const std::array<platform::KeyCode, 6> kIdle = {
        "A", "D", " ", platform::KeyCode("\0\x48", 2), platform::KeyCode("\0\x4B", 2), "5"};
    std::mt19937 rng(seed);
    const auto chance = [&rng](unsigned one_in) { return rng() % one_in == 0; };
    std::ostringstream script;
    unsigned walk_left = 0;
    platform::KeyCode walk_key = "6";
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        std::vector<platform::KeyCode> keys;
        if (walk_left == 0 && chance(8)) {
            walk_left = 3 + rng() % 150;
            walk_key = chance(2) ? "4" : "6";
        }
        if (walk_left > 0) {
            --walk_left;
            keys.push_back(walk_key);
            if (chance(4)) {
                keys.push_back(walk_key);
            }
        }
        if (chance(12)) {
            keys.push_back(kFire[rng() % kFire.size()]);
        }
        if (chance(20)) {
            keys.push_back(chance(2) ? "8" : "2");
        }
        if (chance(300)) {
            keys.push_back(kIdle[rng() % kIdle.size()]);
        }
        if (chance(3000)) {
            // More than the queue holds: the rest are dropped.
            keys.insert(keys.end(), 20, "6");
        }
        if (keys.empty()) {
            continue;
        }
        script << frame;
        for (const platform::KeyCode& key : keys) {
            script << ' ' << corpus::script_token(key);
        }
        script << '\n';
    }
    return script.str();
}

// ---- invariants -----------------------------------------------------------

// The fields of a record of numbers, in their order.
template <typename Record>
auto numbers_of(const Record& record) {
    constexpr std::size_t kCount = sizeof(Record) / sizeof(float);
    static_assert(sizeof(Record) == kCount * sizeof(float));
    return std::bit_cast<std::array<float, kCount>>(record);
}

bool whole(float value) {
    return std::isfinite(value) && std::trunc(value) == value;
}

template <typename Records>
std::optional<std::string> first_not_whole(const char* name, const Records& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const float value : numbers_of(records[i])) {
            if (!whole(value)) {
                return std::string(name) + "[" + std::to_string(i) + "] holds " +
                       std::to_string(value);
            }
        }
    }
    return std::nullopt;
}

// What is wrong with a state between two frames, if anything.
std::optional<std::string> broken_invariant(const GameState& s) {
    const GameCounters& c = s.counters;
    for (const auto& problem :
         {first_not_whole("platforms", s.platforms), first_not_whole("enemies", s.enemies),
          first_not_whole("shots", s.shots), first_not_whole("pickups", s.pickups),
          first_not_whole("bullet", std::array{s.bullet}),
          first_not_whole("boots", std::array{s.boots}),
          first_not_whole("player", std::array{s.player}),
          first_not_whole("counters",
                          std::array{std::array{c.level_count, c.kill_count, c.scorch_ticks,
                                                c.sink_latch, c.sink_ticks, c.idle_polls}})}) {
        if (problem) {
            return problem;
        }
    }
    if (c.idle_polls != 0 || !c.last_key.empty()) {
        return "the polling counters are not back at rest";
    }
    const Platform& p0 = s.platforms[0];
    if (p0.y != 21 || p0.x1 != 150 || p0.x2 != 250) {
        return "platform 0 has moved";
    }
    if (p0.kind != PlatformKind::plain && p0.kind != PlatformKind::burning) {
        return "platform 0 is neither plain nor burning";
    }
    for (std::size_t i = 1; i < s.platforms.size(); ++i) {
        if (s.platforms[i].x2 != s.platforms[i].x1 + s.platforms[i].len) {
            return "platform " + std::to_string(i) + " no longer ends at x1 + len";
        }
    }
    const Player& p = s.player;
    if (p.slide_ticks < 0 || p.slide_ticks > 9) {
        return "slide_ticks is " + std::to_string(p.slide_ticks);
    }
    if (p.burn_ticks < 0 || p.burn_ticks > 5) {
        return "burn_ticks is " + std::to_string(p.burn_ticks);
    }
    if (c.scorch_ticks < 0 || c.scorch_ticks > 200) {
        return "scorch_ticks is " + std::to_string(c.scorch_ticks);
    }
    const bool sink_ready = c.sink_latch == 0 && c.sink_ticks == 0;
    const bool sink_latched = c.sink_latch == 1 && c.sink_ticks >= 1 && c.sink_ticks <= 49;
    if (!sink_ready && !sink_latched) {
        return "sink_latch " + std::to_string(c.sink_latch) + " with sink_ticks " +
               std::to_string(c.sink_ticks);
    }
    for (std::size_t n = 0; n < s.enemies.size(); ++n) {
        const Enemy& e = s.enemies[n];
        if (e.active < 0 || e.active >= EnemyKind[n].spawn_odds) {
            return "enemies[" + std::to_string(n) + "] holds the roll " + std::to_string(e.active);
        }
        if (e.placed == 1 && (e.x < 0 || e.x > 599)) {
            return "enemies[" + std::to_string(n) + "] was placed at x " + std::to_string(e.x);
        }
    }
    for (std::size_t k = 0; k < s.pickups.size(); ++k) {
        const PickupItem& item = s.pickups[k];
        if (item.active < 0 || item.active > 6999) {
            return "pickups[" + std::to_string(k) + "] holds the roll " +
                   std::to_string(item.active);
        }
        if (item.placed == 1 && (item.x < 0 || item.x > 499 || item.y < 200 || item.y > 299)) {
            return "pickups[" + std::to_string(k) + "] was placed at " + std::to_string(item.x) +
                   ", " + std::to_string(item.y);
        }
        if ((item.placed == 1) != (item.active == 1)) {
            return "pickups[" + std::to_string(k) +
                   "] is placed but absent, or present but "
                   "not placed";
        }
    }
    if (p.shield_on != 1 && p.shield_ticks != 0) {
        return "shield_ticks runs with the shield off";
    }
    if (p.fly_on != 1 && p.fly_ticks != 0) {
        return "fly_ticks runs with flying off";
    }
    return std::nullopt;
}

// ---- the runs -------------------------------------------------------------

struct SoakRun {
    double start_time;
    double poll_us;
    std::uint32_t seed;
};

// What the runs reached, to show that they went through the game's states.
struct Reach {
    float max_level = 0;
    std::uint64_t level_starts = 0;
    float kills = 0;
    std::uint64_t items_taken = 0;
    std::uint64_t kind_changes = 0;
    std::uint64_t sinks = 0;
    std::uint64_t games = 0;
};

class Soak : public ::testing::TestWithParam<SoakRun> {};

// The first frame of a level is compared with the last of the level before:
// its new platforms are no change of kind and no sinking.
void count_reach(const GameState& before, const replay::FrameRecord& record, bool level_started,
                 Reach& reach) {
    const GameState& s = record.state;
    reach.max_level = std::max(reach.max_level, s.counters.level_count);
    reach.level_starts += record.ended == replay::FrameEnded::falloff ? 1 : 0;
    for (std::size_t k = 0; k < s.pickups.size(); ++k) {
        reach.items_taken += before.pickups[k].placed == 1 && s.pickups[k].placed == 0 ? 1 : 0;
    }
    if (level_started) {
        return;
    }
    for (std::size_t i = 0; i < s.platforms.size(); ++i) {
        reach.kind_changes += s.platforms[i].kind != before.platforms[i].kind ? 1 : 0;
        reach.sinks += s.platforms[i].y == before.platforms[i].y + 1 ? 1 : 0;
    }
}

// Runs one game after another on fresh scripts until the run's frames are
// spent; returns false after reporting a broken invariant.
bool soak(const SoakRun& run, Reach& reach) {
    std::uint64_t frames_left = kFramesPerRun;
    for (std::uint32_t game = 0; frames_left > 0; ++game) {
        const std::uint32_t seed = run.seed + game;
        const std::string script = make_key_script(seed, frames_left);
        std::istringstream in(script);
        replay::Replay replay({run.start_time, run.poll_us}, replay::parse_key_script(in));
        ++reach.games;
        GameState before = replay.game().state;
        bool level_started = false;
        while (!replay.ended() && replay.frames_run() < frames_left) {
            const replay::FrameRecord record = replay.run_frame();
            const GameState& s = record.state;
            if (const auto problem = broken_invariant(s)) {
                const std::string path =
                    ::testing::TempDir() + "ledges_soak_" + std::to_string(seed) + ".keys";
                std::ofstream(path) << script;
                ADD_FAILURE() << "after frame " << record.frame << " ("
                              << replay::to_string(record.ended) << "): " << *problem
                              << "\nreproduce with: ledges-replay --time " << run.start_time
                              << " --poll-us " << run.poll_us << " --keys " << path << " --frames "
                              << record.frame << " --trace -"
                              << "\n(the key script is that file; script seed " << seed << ")";
                return false;
            }
            count_reach(before, record, level_started, reach);
            level_started = record.ended == replay::FrameEnded::falloff;
            before = s;
        }
        reach.kills += replay.game().state.counters.kill_count;
        frames_left -= replay.frames_run();
    }
    return true;
}

// Play must have happened: the least a run reaches in every 25000 frames,
// two and a half times or more below what each run reaches now, so that a
// fault that freezes a part of the game (no fall, no enemy, no hit, no key)
// fails.
struct Floor {
    std::uint64_t level_starts = 10;
    float kills = 2;
    std::uint64_t kind_changes = 2;
    std::uint64_t sinks = 8;
    std::uint64_t items_taken = 1;
};
constexpr std::uint64_t kFloorFrames = 25000;
static_assert(kFramesPerRun % kFloorFrames == 0);

void expect_play(const SoakRun& run, const Reach& reach) {
    const Floor floor;
    const std::uint64_t times = kFramesPerRun / kFloorFrames;
    EXPECT_GE(reach.level_starts, floor.level_starts * times)
        << "the player no longer falls through";
    EXPECT_GE(reach.kills, floor.kills * static_cast<float>(times)) << "the enemies no longer die";
    EXPECT_GE(reach.kind_changes, floor.kind_changes * times) << "the flame no longer scorches";
    EXPECT_GE(reach.sinks, floor.sinks * times) << "the circle no longer sinks ledges";
    // With the clock standing at midnight every draw comes from the same 256
    // generator states, and none of them gives a pick-up.
    if (run.start_time != 0 || run.poll_us != 0) {
        EXPECT_GE(reach.items_taken, floor.items_taken * times) << "no pick-up is taken";
    }
}

TEST_P(Soak, KeepsEveryInvariantBetweenFrames) {
    Reach reach;
    ASSERT_TRUE(soak(GetParam(), reach));
    expect_play(GetParam(), reach);
    std::printf(
        "%llu frames in %llu games: level %g at most, %llu level starts, %g kills, %llu items "
        "taken, %llu platform kind changes, %llu sinks\n",
        static_cast<unsigned long long>(kFramesPerRun),
        static_cast<unsigned long long>(reach.games), reach.max_level,
        static_cast<unsigned long long>(reach.level_starts), reach.kills,
        static_cast<unsigned long long>(reach.items_taken),
        static_cast<unsigned long long>(reach.kind_changes),
        static_cast<unsigned long long>(reach.sinks));
}

// Clock starts over the whole day and poll costs from none to hundreds of
// microseconds.
const SoakRun kRuns[] = {
    {0, 0, 1000},      {0, 1, 2000},         {43200, 3, 3000},   {3600.5, 17, 4000},
    {80000, 60, 5000}, {12345.6, 150, 6000}, {50000, 400, 7000}, {86399, 999, 8000},
};

void PrintTo(const SoakRun& run, std::ostream* out) {
    *out << "clock " << run.start_time << " s, " << run.poll_us << " us a poll, scripts from seed "
         << run.seed;
}

// A test name from the clock settings, e.g. clock_3600_5s_poll_17us.
std::string name_of(const ::testing::TestParamInfo<SoakRun>& info) {
    std::ostringstream name;
    name << "clock_" << info.param.start_time << "s_poll_" << info.param.poll_us << "us";
    std::string text = name.str();
    std::replace(text.begin(), text.end(), '.', '_');
    return text;
}

INSTANTIATE_TEST_SUITE_P(Runs, Soak, ::testing::ValuesIn(kRuns), name_of);

}  // namespace
}  // namespace ledges::game
