// ledges_replay_bot: plays the headless game and writes the keys it pressed
// as a key script, for the recorded replays (what each goal plays is told in
// tests/corpus/bot.h).
//
//   ledges_replay_bot --goal win|levels|ledge [--time T] [--poll-us U]
//                     [--frames N] [--seed S] --out FILE
//
// The script is replayed from its text before it is written, and must give
// the same game.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "tests/corpus/bot.h"
#include "tests/corpus/corpus.h"
#include "tests/corpus/recording.h"
#include "tools/key_script.h"
#include "tools/replay_run.h"

namespace ledges::corpus {
namespace {

using platform::KeyCode;

// Defaults for flags left off the command line: the win goal, up to 200000 frames and seed 1;
// `out` has no default, and parse_options rejects a command line without it.
struct Options {
    Goal goal = Goal::win;
    replay::RunSettings settings;
    std::uint64_t last_frame = 200000;
    std::uint32_t seed = 1;
    std::string out;
};

// The win goal stops once the kill count is strictly above this, so at 181 kills or more; the
// check runs before a frame, so the frame that crossed it is the last one played.
constexpr float kWinningKills = 180;

// ---- the program ----------------------------------------------------------------------

struct Game {
    // The outcome of one run; play and replay_script are compared on `frames` and `trace_digest`,
    // `script` is filled only by play, and `last_line` is only printed.
    std::string script;
    std::uint64_t frames = 0;
    std::uint64_t trace_digest = 0;
    std::string last_line;
};

// Chains one trace line into the running digest; multiplying the old digest before the xor makes
// the result depend on the order of the lines, not only on which lines occur.
std::uint64_t mix(std::uint64_t digest, const std::string& line) {
    return text_digest(line) ^ (digest * 0x9E3779B97F4A7C15ULL);
}

// Before each frame the bot picks keys from the game state; they are pressed on the platform and
// written as one script line headed by frames_run() + 1, the 1-based number of the frame about to
// run, so keys for the very first frame are written as "1 ...". Frames without keys write no line.
Game play(const Options& options) {
    Bot bot(options.goal, options.seed);
    replay::Replay run(options.settings, {});
    Game game;
    std::ostringstream script;
    while (!run.ended() && run.frames_run() < options.last_frame) {
        if (options.goal == Goal::win && run.game().state.counters.kill_count > kWinningKills) {
            break;
        }
        const std::vector<KeyCode> keys = bot.keys_for(run.game().state);
        if (!keys.empty()) {
            script << run.frames_run() + 1;
            for (const KeyCode& key : keys) {
                run.platform().press_key(key);
                script << ' ' << script_token(key);
            }
            script << '\n';
        }
        // Each frame's trace line is digested as it is run, so a replay has to match every frame
        // in order, not just the last.
        game.last_line = replay::trace_line(run.run_frame());
        game.trace_digest = mix(game.trace_digest, game.last_line);
    }
    game.frames = run.frames_run();
    game.script = script.str();
    return game;
}

// The script's own replay, through the parser and the replay's key rule.
Game replay_script(const Options& options, const std::string& script_text) {
    std::istringstream in(script_text);
    replay::Replay run(options.settings, replay::parse_key_script(in));
    Game game;
    replay::run_frames(run, options.last_frame, [&game](const replay::FrameRecord& record) {
        game.last_line = replay::trace_line(record);
        game.trace_digest = mix(game.trace_digest, game.last_line);
    });
    game.frames = run.frames_run();
    return game;
}

// Accepts only text that from_chars reads whole as a double: "12x" and "" give nullopt.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

constexpr std::string_view kUsage =
    "usage: ledges_replay_bot --goal win|levels|ledge [--time T] [--poll-us U] [--frames N] "
    "[--seed S] --out FILE";

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    // Reads name and value pairs; a repeated name keeps its last value, and any unknown name or
    // unfit value rejects the whole command line.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        const std::optional<double> n = number(value);
        if (name == "--goal" && (value == "win" || value == "levels" || value == "ledge")) {
            options.goal = value == "win"      ? Goal::win
                           : value == "levels" ? Goal::levels
                                               : Goal::ledge;
        } else if (name == "--time" && n) {
            options.settings.start_time = *n;
        } else if (name == "--poll-us" && n) {
            options.settings.poll_us = *n;
        } else if (name == "--frames" && n && *n >= 1) {
            options.last_frame = static_cast<std::uint64_t>(*n);
        } else if (name == "--seed" && n && *n >= 0) {
            options.seed = static_cast<std::uint32_t>(*n);
        } else if (name == "--out" && !value.empty()) {
            options.out = std::string(value);
        } else {
            return std::nullopt;
        }
    }
    // An even argc means an odd number of arguments after the program name, so a name lacks its
    // value: `--out` alone gives argc 2 and is rejected here, since the loop never read it.
    if (argc % 2 == 0 || options.out.empty()) {
        return std::nullopt;
    }
    return options;
}

std::string_view goal_name(Goal goal) {
    return goal == Goal::win ? "win" : goal == Goal::levels ? "levels" : "ledge";
}

std::string summary_of(const Game& game) {
    return std::to_string(game.frames) + " frames, the last: " + game.last_line;
}

// Returns 2 on a usage error, 1 when the script does not replay the same game or cannot be
// written, and 0 after printing the played run's summary.
int run(int argc, char** argv) {
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "ledges_replay_bot: %s\n", std::string(kUsage).c_str());
        return 2;
    }
    const Game played = play(*options);
    std::ostringstream text;
    // The first line starts with '#' and records every option of the run; the text replayed next
    // is exactly the text written, this line included.
    text << "# Keys of ledges_replay_bot --goal " << goal_name(options->goal) << " --time "
         << options->settings.start_time << " --poll-us " << options->settings.poll_us
         << " --frames " << options->last_frame << " --seed " << options->seed << "\n"
         << played.script;
    const Game replayed = replay_script(*options, text.str());
    // Both the digest and the frame count must agree: a replay that runs further or stops sooner
    // fails even if the lines it shares agree.
    if (replayed.trace_digest != played.trace_digest || replayed.frames != played.frames) {
        std::fprintf(stderr, "ledges_replay_bot: the script does not replay the game\n%s\n%s\n",
                     summary_of(played).c_str(), summary_of(replayed).c_str());
        return 1;
    }
    // Opened only once the check has passed, so a failed check leaves any file already at `out` as
    // it was.
    std::ofstream out(options->out, std::ios::binary);
    out << text.str();
    out.close();
    // Tested after close() so that a failure while flushing is reported too.
    if (!out) {
        std::fprintf(stderr, "ledges_replay_bot: cannot write %s\n", options->out.c_str());
        return 1;
    }
    std::printf("%s\n", summary_of(played).c_str());
    return 0;
}

}  // namespace
}  // namespace ledges::corpus

int main(int argc, char** argv) {
    return ledges::corpus::run(argc, argv);
}
