#include "tests/corpus/corpus.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/corpus/recording.h"
#include "tools/key_script.h"

namespace ledges::corpus {

namespace {

// Between them they go through every rule of the game; scripts/record-replays
// prints what each one reaches. The scripts other than idle-loss come from
// ledges_replay_bot, whose command line each one's first line gives.
constexpr std::array<CorpusCase, 4> kCases = {{
    // No key: the enemies' shots and the start ledge, scorched to fire,
    // take every hit point, with the clock standing still.
    {"idle-loss", {0, 0}, 100000},
    // Walking off every ledge and firing, through level 40 and its boots and
    // back to level 1; bullets across pick-ups, a circle on a ledge as the
    // player falls off the bottom, key floods.
    {"walk-levels", {1000, 5}, 16000},
    // Standing still on an icy ledge: scorched to plain and to fire, sunk
    // again and again onto the row of the ledge below, where the shots lie
    // on both.
    {"ledge-scorch", {5000, 3}, 5000},
    // Hunting all three enemies, with pick-ups, shields, flying and floods,
    // past midnight, to the win at level 40 in the frame after the boots.
    {"hunt-win", {86000, 2}, 100000},
}};

}  // namespace

std::span<const CorpusCase> corpus_cases() {
    return kCases;
}

std::filesystem::path replays_folder() {
    return LEDGES_REPLAYS_DIR;
}

std::filesystem::path script_path(const CorpusCase& c) {
    return replays_folder() / (std::string(c.name) + ".keys");
}

std::filesystem::path recording_path(const CorpusCase& c) {
    return replays_folder() / (std::string(c.name) + ".recording");
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return text;
}

std::string script_token(const platform::KeyCode& key) {
    char hex[8];
    const auto last = static_cast<unsigned char>(key.back());
    if (key.size() == 2) {
        std::snprintf(hex, sizeof hex, "^%02X", last);
        return hex;
    }
    if (last > ' ' && last < 0x7F) {
        return key;
    }
    std::snprintf(hex, sizeof hex, "#%02X", last);
    return hex;
}

std::string number_text(double value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

std::string replay_command(const CorpusCase& c, std::uint64_t frame) {
    return "ledges-replay --time " + number_text(c.settings.start_time) + " --poll-us " +
           number_text(c.settings.poll_us) + " --keys " + script_path(c).string() + " --frames " +
           std::to_string(frame) + " --trace -";
}

void play_script(const replay::RunSettings& settings, const std::string& script,
                 std::uint64_t last_frame, const FrameCheck& on_frame) {
    std::istringstream in(script);
    replay::Replay run(settings, replay::parse_key_script(in));
    while (!run.ended() && run.frames_run() < last_frame) {
        if (!on_frame(run.run_frame(), run.platform().page())) {
            return;
        }
    }
}

namespace {

std::string digest_text(std::uint64_t digest) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

// What the recording was made from, against what the case plays now.
std::optional<std::string> stale_recording(const CorpusCase& c, const RecordingHeader& header,
                                           const std::string& script) {
    const replay::RunSettings& recorded = header.settings;
    if (recorded.start_time != c.settings.start_time || recorded.poll_us != c.settings.poll_us) {
        return "it was recorded with --time " + number_text(recorded.start_time) + " --poll-us " +
               number_text(recorded.poll_us) + ", the case plays with --time " +
               number_text(c.settings.start_time) + " --poll-us " + number_text(c.settings.poll_us);
    }
    if (header.script_digest != text_digest(script)) {
        return "its key script has changed since it was recorded";
    }
    return std::nullopt;
}

std::string frame_failure(const RecordedFrame& want, const std::string& line, std::uint64_t page) {
    if (line != want.trace) {
        const TraceDifference difference = first_difference(want.trace, line);
        return "the trace differs first at " + difference.field + ": recorded " +
               difference.expected + ", now " + difference.actual + "\n  recorded: " + want.trace +
               "\n  now:      " + line;
    }
    return "the trace is as recorded, the page is not: digest recorded " + digest_text(want.page) +
           ", now " + digest_text(page);
}

}  // namespace

std::optional<std::string> replay_failure(const CorpusCase& c, const std::string& script,
                                          const std::string& recording) {
    const std::string name(c.name);
    const std::string re_record =
        "\n(if the change of behaviour is meant, record anew with scripts/record-replays)";
    std::optional<RecordingReader> expected;
    try {
        expected.emplace(recording);
    } catch (const RecordingError& error) {
        return name + ": " + recording_path(c).string() + ": " + error.what() + re_record;
    }
    if (const auto stale = stale_recording(c, expected->header(), script)) {
        return name + ": " + recording_path(c).string() + " is stale: " + *stale + re_record;
    }

    std::optional<std::string> failure;
    std::uint64_t frames = 0;
    try {
        play_script(c.settings, script, c.last_frame,
                    [&](const replay::FrameRecord& record, const platform::Page& page) {
                        frames = record.frame;
                        RecordedFrame want;
                        const std::string line = replay::trace_line(record);
                        const std::uint64_t digest = page_digest(page);
                        if (!expected->next(want)) {
                            failure = "the run goes on past the recording";
                        } else if (line != want.trace || digest != want.page) {
                            failure = frame_failure(want, line, digest);
                        }
                        return !failure;
                    });
    } catch (const replay::KeyScriptError& error) {
        return name + ": " + script_path(c).string() + " line " + std::to_string(error.line()) +
               ": " + error.what();
    } catch (const RecordingError& error) {
        failure = std::string("the recording is damaged: ") + error.what();
    }
    if (!failure && frames < expected->header().frames) {
        failure = "the run ended after " + std::to_string(frames) + " frames, the recording has " +
                  std::to_string(expected->header().frames);
    }
    if (!failure) {
        return std::nullopt;
    }
    return name + ": frame " + std::to_string(frames) + ": " + *failure +
           "\nlook closer with: " + replay_command(c, frames) + re_record;
}

}  // namespace ledges::corpus
