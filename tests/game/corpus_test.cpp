// The recorded replays: every frame of every script in tests/replays must give
// the trace line and the page it gave when it was recorded. A failure names
// the script, the first frame that differs and the field; a change that is
// meant to alter the game is recorded anew with scripts/record-replays.

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/corpus/corpus.h"
#include "tests/corpus/recording.h"
#include "tools/replay_run.h"

namespace ledges::corpus {

// gtest finds this PrintTo through the namespace of CorpusCase and uses it to print a parameter,
// so a failing case shows its name rather than raw bytes.
void PrintTo(const CorpusCase& c, std::ostream* out) {
    *out << c.name;
}

namespace {

class Corpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(Corpus, ReplaysEveryFrameAsRecorded) {
    const CorpusCase& c = GetParam();
    const std::string script = read_file(script_path(c));
    const std::string recording = read_file(recording_path(c));
    // replay_failure gives back no value when the run matches the recording and text otherwise;
    // ADD_FAILURE reports it without stopping the other cases.
    if (const std::optional<std::string> failure = replay_failure(c, script, recording)) {
        ADD_FAILURE() << *failure;
    }
}

// gtest accepts only letters, digits and underscores in a parameter's test name, so a case such as
// short-walk is listed as short_walk.
std::string name_of(const ::testing::TestParamInfo<CorpusCase>& info) {
    std::string name(info.param.name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replays, Corpus, ::testing::ValuesIn(corpus_cases()), name_of);

// ---- the recording format --------------------------------------------------

std::vector<RecordedFrame> read_all(const std::string& file) {
    // next fills frame and returns false at the end; damaged input surfaces as RecordingError,
    // which read_all passes on to its caller.
    RecordingReader reader(file);
    std::vector<RecordedFrame> frames;
    RecordedFrame frame;
    while (reader.next(frame)) {
        frames.push_back(frame);
    }
    return frames;
}

TEST(Recording, GivesBackEveryLineAndDigest) {
    // The traces keep spellings such as -0, 00 and a twelve-digit poll count, and the digests
    // include 0 and all bits set, so only a byte-for-byte round trip of each line and the full
    // 64-bit digest passes.
    const std::vector<RecordedFrame> frames = {
        {R"({"frame":1,"ended":"poll","polls":10000,"a":[[-3,0,7]]})", 0},
        {R"({"frame":2,"ended":"poll","polls":20000,"a":[[-3,1,7]]})", 0},
        {R"({"frame":3,"ended":"falloff","polls":20000,"a":[[-12,1,0.5]]})", 99},
        {R"({"frame":4,"ended":"poll","polls":123456789012,"a":[[0,1,-7]]})", 99},
        {R"({"frame":5,"ended":"poll","polls":123456789012,"a":[[0,1],[2]]})", ~0ULL},
        {R"({"frame":6,"ended":"poll","polls":-0,"a":[[00,1],[2]]})", ~0ULL},
        {R"({"frame":7,"ended":"win","polls":-0,"a":[[00,1],[2]]})", 1},
    };
    // The writer takes the settings {start_time, poll_us} and the script digest; the header read
    // back holds them with the number of frames added, and finish returns the whole file as one
    // string.
    RecordingWriter writer({86399.5, 0.25}, 42);
    for (const RecordedFrame& frame : frames) {
        writer.add(frame);
    }
    const std::string file = writer.finish();
    const RecordingHeader header = RecordingReader(file).header();
    EXPECT_EQ(header.settings.start_time, 86399.5);
    EXPECT_EQ(header.settings.poll_us, 0.25);
    EXPECT_EQ(header.script_digest, 42u);
    EXPECT_EQ(header.frames, frames.size());
    const std::vector<RecordedFrame> read = read_all(file);
    ASSERT_EQ(read.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(read[i].trace, frames[i].trace);
        EXPECT_EQ(read[i].page, frames[i].page) << "frame " << i + 1;
    }
}

TEST(Recording, RefusesADamagedFile) {
    RecordingWriter writer({0, 1}, 7);
    for (int i = 0; i < 50; ++i) {
        writer.add(
            {R"({"frame":)" + std::to_string(i) + R"(,"x":[1,2]})", static_cast<std::uint64_t>(i)});
    }
    const std::string file = writer.finish();
    // The damages: a cut to 10 bytes, the last 5 bytes cut off, the first 26 bytes swapped for a
    // header line of the same length naming format 9, one byte flipped, and byte 30 overwritten.
    const std::vector<std::function<std::string(std::string)>> damages = {
        [](std::string f) { return f.substr(0, 10); },
        [](std::string f) { return f.substr(0, f.size() - 5); },
        [](std::string f) { return "ledges replay recording 9\n" + f.substr(26); },
        [](std::string f) {
            // XOR with 0x5A changes the middle byte but keeps the length, so only a check of the
            // content can notice it.
            return f.replace(f.size() / 2, 1, 1, static_cast<char>(f[f.size() / 2] ^ 0x5A));
        },
        [](std::string f) {
            return f.replace(30, 1, "\x7F");  // the size of the stream
        },
    };
    for (std::size_t d = 0; d < damages.size(); ++d) {
        EXPECT_THROW(read_all(damages[d](file)), RecordingError) << "damage " << d;
    }
}

// ---- naming what differs -----------------------------------------------------

struct FieldCase {
    // change edits a copy of a default GameState; field is the name first_difference must give for
    // that edit.
    std::function<void(game::GameState&)> change;
    std::string field;
};

TEST(TraceDifference, NamesTheFieldByItsPlaceAndName) {
    // The bracketed number is the member's place, counted from 0, in its record of the trace line:
    // kind is the fifth number of a platform, hence platforms[13][4]; bullet and player are single
    // records with one index.
    const FieldCase cases[] = {
        {[](game::GameState& s) { s.platforms[13].kind = 2; },
         "platforms[13][4] (platforms[13].kind)"},
        {[](game::GameState& s) { s.enemies[1].x = 3; }, "enemies[1][3] (enemies[1].x)"},
        {[](game::GameState& s) { s.shots[2].active = 1; }, "shots[2][2] (shots[2].active)"},
        {[](game::GameState& s) { s.bullet.dir = 4; }, "bullet[1] (bullet.dir)"},
        {[](game::GameState& s) { s.pickups[0].placed = 1; }, "pickups[0][1] (pickups[0].placed)"},
        {[](game::GameState& s) { s.boots.y = 14; }, "boots[3] (boots.y)"},
        {[](game::GameState& s) { s.player.hp = 8997; }, "player[2] (player.hp)"},
        {[](game::GameState& s) { s.player.has_boots = 1; }, "player[12] (player.has_boots)"},
        {[](game::GameState& s) { s.counters.idle_polls = 1; },
         "counters[5] (counters.idle_polls)"},
    };
    game::GameState s;
    // A trace line is built from the frame number, how the frame ended, the poll count and the
    // whole state.
    const std::string before = replay::trace_line({12, replay::FrameEnded::poll, 120000, s});
    for (const FieldCase& c : cases) {
        game::GameState changed = s;
        c.change(changed);
        const std::string after =
            replay::trace_line({12, replay::FrameEnded::poll, 120000, changed});
        EXPECT_EQ(first_difference(before, after).field, c.field);
    }
    // Frame 13 with a win differs in two fields; frame, which comes first in the line, is the one
    // named.
    const std::string win = replay::trace_line({13, replay::FrameEnded::win, 120000, s});
    EXPECT_EQ(first_difference(before, win).field, "frame");
    const TraceDifference ended =
        first_difference(before, replay::trace_line({12, replay::FrameEnded::win, 120000, s}));
    EXPECT_EQ(ended.field, "ended");
    EXPECT_EQ(ended.expected, "\"poll\"");
    EXPECT_EQ(ended.actual, "\"win\"");
    // Equal lines name no field; a line cut by its last three characters is reported as "the shape
    // of the line", not as a field.
    EXPECT_EQ(first_difference(before, before).field, "");
    EXPECT_EQ(first_difference(before, before.substr(0, before.size() - 3)).field,
              "the shape of the line");
}

// ---- what a failing replay says ----------------------------------------------

// A short game recorded in memory, one frame of it changed.
struct Tampering {
    // told lists pieces the failure text must contain; an empty list means the replay must pass.
    std::string what;
    std::function<void(std::uint64_t, RecordedFrame&)> change;
    std::vector<std::string> told;
};

// Plays the script for the given number of frames, turns each frame into a trace line and a page
// digest, lets change edit it before it is added, and keeps the script's digest in the header, by
// which a changed script is told apart later.
std::string record_short_game(const CorpusCase& c, const std::string& script,
                              const std::function<void(std::uint64_t, RecordedFrame&)>& change,
                              std::uint64_t frames) {
    RecordingWriter writer(c.settings, text_digest(script));
    play_script(c.settings, script, frames,
                [&](const replay::FrameRecord& record, const platform::Page& page) {
                    RecordedFrame frame{replay::trace_line(record), page_digest(page)};
                    change(record.frame, frame);
                    writer.add(frame);
                    return true;
                });
    return writer.finish();
}

// The third number of the player's list, its hit points, one higher.
void add_a_hit_point(std::string& trace) {
    std::size_t at = trace.find("\"player\":[");
    ASSERT_NE(at, std::string::npos) << trace;
    // Skips the first two numbers of the list to the start of the third, and end is the comma
    // after it: for a list opening [12,34,9000, the 9000 is read with stoi and written back as
    // 9001.
    at = trace.find(',', trace.find(',', at) + 1) + 1;
    const std::size_t end = trace.find(',', at);
    trace.replace(at, end - at, std::to_string(std::stoi(trace.substr(at, end - at)) + 1));
}

TEST(ReplayFailure, NamesTheScriptTheFrameAndTheField) {
    const CorpusCase c{"short-walk", {0, 1}, 40};
    const std::string script = "1 4 4\n5 a\n7 6 6 6\n";
    const Tampering tamperings[] = {
        {"a hit point",
         [](std::uint64_t frame, RecordedFrame& f) {
             // Frame 20's trace is recorded with one hit point more, so the run's 9000 meets a
             // recorded 9001; the expected text also carries the command that replays the case up
             // to that frame.
             if (frame == 20) {
                 add_a_hit_point(f.trace);
             }
         },
         {"short-walk: frame 20:", "player[2] (player.hp): recorded 9001, now 9000",
          "ledges-replay --time 0 --poll-us 1 --keys", "short-walk.keys --frames 20",
          "scripts/record-replays"}},
        {"the page",
         [](std::uint64_t frame, RecordedFrame& f) { f.page += frame == 25 ? 1 : 0; },
         {"short-walk: frame 25:", "the trace is as recorded, the page is not"}},
        {"nothing", [](std::uint64_t, RecordedFrame&) {}, {}},
    };
    for (const Tampering& t : tamperings) {
        const std::string recording = record_short_game(c, script, t.change, c.last_frame);
        const std::optional<std::string> failure = replay_failure(c, script, recording);
        // ASSERT stops here when presence is wrong, so failure is never dereferenced empty in the
        // loop below.
        ASSERT_EQ(failure.has_value(), !t.told.empty()) << t.what << ": " << failure.value_or("");
        for (const std::string& part : t.told) {
            EXPECT_NE(failure->find(part), std::string::npos) << t.what << ":\n" << *failure;
        }
    }

    const auto unchanged = [](std::uint64_t, RecordedFrame&) {};
    const struct {
        std::string what;
        std::string recording;
        std::string script;
        std::string told;
    } stale[] = {
        {"a shorter recording", record_short_game(c, script, unchanged, 30), script,
         "frame 31: the run goes on past the recording"},
        {"other settings", record_short_game({"x", {0, 2}, 40}, script, unchanged, 40), script,
         "recorded with --time 0 --poll-us 2, the case plays with --time 0 --poll-us 1"},
        {"another script", record_short_game(c, script, unchanged, 40), script + "9 4\n",
         "its key script has changed"},
        {"no recording", "", script, "not a replay recording"},
    };
    // Stale cases: a 30-frame recording for a 40-frame case, settings with poll_us 2, a script
    // with an extra line, and an empty string.
    for (const auto& s : stale) {
        const std::optional<std::string> failure = replay_failure(c, s.script, s.recording);
        ASSERT_TRUE(failure.has_value()) << s.what;
        EXPECT_NE(failure->find(s.told), std::string::npos) << s.what << ":\n" << *failure;
    }
}

}  // namespace
}  // namespace ledges::corpus
