/*
 * Tests the replay tools. parse_key_script turns lines of a frame number followed by key tokens
 * into a KeyScript. quoted_excerpt and quoted_in_full escape text for messages. Replay runs the
 * game one frame at a time and feeds each frame's keys through the platform's key queue.
 * trace_line writes a FrameRecord as one JSON line. The helpers build scripts from text or from
 * keys directly, and flatten a frame's keys for comparison. Each Replay test makes a fresh Replay,
 * may change its game state before the first run_frame, and checks the records that run_frame
 * returns.
 */
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "tools/key_script.h"
#include "tools/quoted_excerpt.h"
#include "tools/replay_run.h"

namespace ledges::replay {
namespace {

using platform::KeyCode;

// Wraps the text in a stream so a test can feed parse_key_script a literal. A KeyScriptError from
// the parser reaches the caller unchanged, which NamesTheFirstMalformedLine relies on.
KeyScript parse(const std::string& text) {
    std::istringstream in(text);
    return parse_key_script(in);
}

// Copies a frame's keys by index into a vector, so a whole sequence can be compared with EXPECT_EQ
// in one step.
std::vector<KeyCode> keys_of(const FrameKeys& keys) {
    std::vector<KeyCode> all;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        all.push_back(keys[i]);
    }
    return all;
}

// One parse check: the script text, the frame looked up in it, and the keys that frame should hold
// in order.
struct ScriptCase {
    std::string text;
    std::uint64_t frame;
    std::vector<KeyCode> keys;
};

TEST(KeyScript, ReadsOneKeyATokenInFileOrder) {
    // The line is 1 + 4093 + 2 = 4096 characters, exactly the longest accepted. It passes with a
    // "\n" ending, with a "\r\n" ending, and with no ending at all, so the line ending does not
    // count toward the limit.
    const std::string line_of_4096 = "9" + std::string(4093, ' ') + " a";
    const ScriptCase cases[] = {
        {"1 4 4 4\n", 1, {"4", "4", "4"}},
        {"# a comment\n\n  \t\n2 ^4B #20 a\n", 2, {KeyCode("\0\x4B", 2), " ", "a"}},
        {"3 # ^ \t x\r\n", 3, {"#", "^", "x"}},
        {"5 6\n4 a\n5 4\n", 5, {"6", "4"}},
        {"  # indented comment\n007 ^ff #FF #00\n",
         7,
         {KeyCode("\0\xff", 2), "\xff", KeyCode(1, '\0')}},
        {"8 A\n8\n8 D", 8, {"A", "D"}},
        {line_of_4096 + "\n", 9, {"a"}},
        {line_of_4096 + "\r\n", 9, {"a"}},
        {line_of_4096, 9, {"a"}},
        {"# " + std::string(4094, 'x') + "\n10 K\n", 10, {"K"}},
    };
    // The cases cover these rules. Comment, blank and whitespace-only lines are skipped. "^" plus
    // two hex digits gives a two-byte key whose first byte is zero. "#" plus two hex digits gives
    // that one byte, so "#20" is a space and "#00" a NUL, in either letter case. A lone "#" or "^"
    // is a literal key, and a "#" after the frame number starts no comment. Leading zeros are
    // allowed in a frame number, and a frame's lines are merged in file order.
    for (const ScriptCase& c : cases) {
        const FrameKeys keys = parse(c.text).keys_for(c.frame);
        EXPECT_EQ(keys_of(keys), c.keys) << c.text.substr(0, 100);
        // Every case stays under 15 keys, so the count written equals the count kept.
        EXPECT_EQ(keys.written(), c.keys.size()) << c.text.substr(0, 100);
    }
    // A frame that no line names gives empty keys rather than an error.
    EXPECT_TRUE(parse("1 4\n").keys_for(2).empty());
}

// Lines of keys in file order, and the keys each frame has in the end.
struct SpreadCase {
    std::string name;
    std::vector<std::pair<std::uint64_t, std::vector<KeyCode>>> lines;
};

// Gives one-letter keys counting from 'A' + from. For example, letters(20, 3) is "U", "V", "W".
std::vector<KeyCode> letters(int from, int count) {
    std::vector<KeyCode> keys;
    for (int i = from; i < from + count; ++i) {
        keys.push_back(KeyCode(1, static_cast<char>('A' + i)));
    }
    return keys;
}

// No key past a frame's 15th can enter the queue, so the script keeps only
// the first 15 of each frame, in file order, however its lines are spread.
TEST(KeyScript, KeepsTheFirstFifteenKeysOfEachFrameInFileOrder) {
    // In "one line", frame 1 gets 20 keys and keeps 15. In "frames out of order", i gives the
    // frames 3, 2, 1, 3, ..., two keys per line, so frames 3 and 2 get 14 keys each and frame 1
    // gets 12, which tests order only. In the last case, frame 5 gets 16 keys and then 4 more, and
    // keeps letters 0 to 14, while frame 4 gets U, V, W and "^".
    std::vector<SpreadCase> cases = {
        {"one line", {{1, letters(0, 20)}}},
        {"a line a key", {}},
        {"frames out of order", {}},
        {"past the fifteenth, then another frame and back", {}},
    };
    for (int i = 0; i < 20; ++i) {
        cases[1].lines.push_back({1, letters(i, 1)});
        cases[2].lines.push_back({static_cast<std::uint64_t>(3 - i % 3), letters(i, 2)});
    }
    cases[3].lines = {{5, letters(0, 16)}, {4, letters(20, 3)}, {5, letters(16, 4)}, {4, {"^"}}};
    for (const SpreadCase& c : cases) {
        std::string text;
        std::map<std::uint64_t, std::vector<KeyCode>> expected;
        for (const auto& [frame, keys] : c.lines) {
            text += std::to_string(frame);
            for (const KeyCode& key : keys) {
                // A lone "^" is read back as a literal key, so each token here round-trips through
                // the text unchanged.
                text += " " + key;
                expected[frame].push_back(key);
            }
            text += "\n";
        }
        const KeyScript script = parse(text);
        for (auto& [frame, keys] : expected) {
            // written() counts every key given to the frame, including those past the 15th. In
            // "one line" it is 20 while only 15 are held.
            EXPECT_EQ(script.keys_for(frame).written(), keys.size()) << c.name;
            keys.resize(std::min<std::size_t>(keys.size(), 15));
            EXPECT_EQ(keys_of(script.keys_for(frame)), keys) << c.name << ", frame " << frame;
        }
    }
}

// A look-up puts the frames in order; keys added after it still append to
// their frame's.
TEST(KeyScript, AppendsKeysAddedAfterALookUp) {
    KeyScript script;
    script.add(2, "b");
    script.add(1, "a");
    EXPECT_EQ(keys_of(script.keys_for(1)), std::vector<KeyCode>{"a"});
    // This add comes after the look-up on frame 1, and it still lands after frame 2's earlier key.
    script.add(2, "c");
    script.add(1, "d");
    EXPECT_EQ(keys_of(script.keys_for(2)), (std::vector<KeyCode>{"b", "c"}));
    EXPECT_EQ(keys_of(script.keys_for(1)), (std::vector<KeyCode>{"a", "d"}));
}

// One refused script: its text, the line number the error must carry, and a piece of text its
// message must contain.
struct BadScriptCase {
    std::string text;
    std::size_t line;
    std::string problem;
};

TEST(KeyScript, NamesTheFirstMalformedLine) {
    const BadScriptCase cases[] = {
        {"1 4\nx 4\n", 2, "frame \"x\""},
        {"0 4\n", 1, "frame \"0\""},
        {"-1 4\n", 1, "frame \"-1\""},
        {"+1 4\n", 1, "frame \"+1\""},
        {"1.5 4\n", 1, "frame \"1.5\""},
        {"99999999999999999999999 4\n", 1, "frame"},
        {"1 ab\n", 1, "key \"ab\""},
        {"# fine\n1 ^4\n", 2, "key \"^4\""},
        {"1 4\n2 ^4G\n3 4 4 4 4\n", 2, "key \"^4G\""},
        {"1 #123\n", 1, "key \"#123\""},
        {"\n\n1 4\n1 \xc3\xa9\n", 4, "key \"\\xC3\\xA9\""},
        {"1 \x1b]0;title\x07\n", 1, "key \"\\x1B]0;title\\x07\""},
        {"1 " + std::string(4000, 'x') + "\n", 1, "key \"" + std::string(40, 'x') + "\u2026\""},
        {std::string(4000, '7') + "x 4\n", 1, "frame \"" + std::string(40, '7') + "\u2026\""},
        // A line longer than any the script may hold is refused as it is
        // read, before it is held whole.
        {"1 " + std::string(10'000'000, 'x') + "\n", 1, "longer than 4096 characters"},
        {"1 4\n" + std::string(4097, ' ') + "\n2 4\n", 2, "longer than 4096 characters"},
        {"1 4\n# " + std::string(4095, 'x') + "\r\n", 2, "longer than 4096 characters"},
        {"1 4\n\n2" + std::string(4095, ' ') + "a", 3, "longer than 4096 characters"},
        {"x 4\n" + std::string(5000, '4') + "\n", 1, "frame \"x\""},
    };
    // Lines are counted from 1 and include blank and comment lines. A frame must be plain decimal
    // digits greater than zero and must not overflow. A key is refused if it is more than one
    // byte, has bad or missing hex digits, or holds bytes outside printable ASCII. Only the first
    // bad line is reported, so a later overlong line does not mask an earlier error.
    for (const BadScriptCase& c : cases) {
        try {
            parse(c.text);
            // Reached only if the parser accepted the text.
            ADD_FAILURE() << "no error for " << c.text.substr(0, 100);
        } catch (const KeyScriptError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text.substr(0, 100);
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
            // Long tokens are cut to 40 characters plus an ellipsis, which keeps every message
            // under 100 characters.
            EXPECT_LT(std::string(error.what()).size(), 100u) << error.what();
        }
    }
}

struct ExcerptCase {
    std::string text;
    std::string shown;
};

// Quotes the text and writes each control byte, and each byte from 0x7F up, as \x with two
// uppercase hex digits. A quote or backslash gets a backslash in front. Forty shown characters
// stay whole, and forty-one are cut to 40 plus "…".
TEST(QuotedExcerpt, EscapesWhatATerminalWouldActOnAndCutsLongTexts) {
    const std::string forty(40, 'x');
    const ExcerptCase cases[] = {
        {"", "\"\""},
        {"xy", "\"xy\""},
        {"\x1b[2J", "\"\\x1B[2J\""},
        {std::string("a\0b", 3), "\"a\\x00b\""},
        {"\t\r\n\x7f", "\"\\x09\\x0D\\x0A\\x7F\""},
        {"\xc3\xa9\xe2\x80\xa6", "\"\\xC3\\xA9\\xE2\\x80\\xA6\""},
        {"say \"\\n\"", "\"say \\\"\\\\n\\\"\""},
        {forty, "\"" + forty + "\""},
        {forty + "y", "\"" + forty + "\u2026\""},
        {std::string(10'000'000, 'x'), "\"" + forty + "\u2026\""},
        // An escape is never cut in two.
        {std::string(38, 'x') + "\x01", "\"" + std::string(38, 'x') + "\u2026\""},
        {std::string(36, 'x') + "\x01", "\"" + std::string(36, 'x') + "\\x01\""},
    };
    for (const ExcerptCase& c : cases) {
        EXPECT_EQ(quoted_excerpt(c.text), c.shown) << c.shown;
    }
}

// A file name is shown whole, so that a long path can still be told.
TEST(QuotedExcerpt, ShowsANameInFullWithItsControlBytesEscaped) {
    const std::string long_path = "/" + std::string(300, 'd') + "/picture.png";
    const ExcerptCase cases[] = {
        {"no\nsuch/x", "\"no\\x0Asuch/x\""},
        {long_path, "\"" + long_path + "\""},
        {"\x1b[2J" + long_path + "\x9b", "\"\\x1B[2J" + long_path + "\\x9B\""},
    };
    for (const ExcerptCase& c : cases) {
        // Uses the same escaping as quoted_excerpt but never cuts. The 300-character directory
        // survives, and the 0x9B byte is escaped like the ESC byte.
        EXPECT_EQ(quoted_in_full(c.text), c.shown) << c.shown;
    }
}

// Builds a script directly through add, skipping the parser, with every key on one frame and in
// the given order.
KeyScript keys_in(std::uint64_t frame, std::vector<KeyCode> keys) {
    KeyScript script;
    for (KeyCode& key : keys) {
        script.add(frame, std::move(key));
    }
    return script;
}

TEST(Replay, FirstFrameWithoutKeysEndsStandingOnTheStartPlatform) {
    Replay replay({}, {});
    const FrameRecord frame = replay.run_frame();
    EXPECT_EQ(frame.frame, 1u);
    EXPECT_EQ(frame.ended, FrameEnded::poll);
    // With no keys the frame ends after 10000 polls.
    EXPECT_EQ(frame.polls, 10000u);
    EXPECT_EQ(frame.state.player.x, 200);
    EXPECT_EQ(frame.state.player.y, 9);
    EXPECT_EQ(frame.state.player.on_ground, 1);
    EXPECT_EQ(frame.state.counters.idle_polls, 0);
    EXPECT_EQ(frame.state.counters.level_count, 1);
}

// The picture as the frame left it: the status line at the top left, the
// start platform and the grey figure where the frame began, at y 8, its
// legs one row above the line until the next frame draws it standing.
TEST(Replay, FirstFramePictureShowsTheStartOfTheGame) {
    Replay replay({}, {});
    replay.run_frame();
    const platform::Page& page = replay.platform().page();
    int status_pixels = 0;
    // Counts colour 15 pixels in the top-left 216 by 14 area, where the status line is drawn.
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 216; ++x) {
            status_pixels += page.pixel(x, y) == 15 ? 1 : 0;
        }
    }
    EXPECT_GT(status_pixels, 100);
    EXPECT_EQ(page.pixel(150, 21), 7);
    EXPECT_EQ(page.pixel(200, 8), 7);
    EXPECT_EQ(page.pixel(197, 20), 15);
    EXPECT_EQ(page.pixel(197, 21), 7);
}

TEST(Replay, KeysOfAFrameActInItsPollingAndShowInTheNext) {
    Replay replay({}, keys_in(1, {"4", "4", "4"}));
    // Each key read adds one poll, so three keys give 10003. Polls add up across frames, so the
    // second record reads 20003. The three "4" keys leave x at 197, which is 200 less three.
    EXPECT_EQ(replay.run_frame().polls, 10003u);
    const FrameRecord second = replay.run_frame();
    EXPECT_EQ(second.state.player.x, 197);
    EXPECT_EQ(second.polls, 20003u);
}

// The queue holds at most 15 waiting keys: the others are dropped.
TEST(Replay, KeysEnterThroughTheQueueRule) {
    Replay replay({}, keys_in(1, std::vector<KeyCode>(20, "6")));
    const FrameRecord frame = replay.run_frame();
    // Only 15 of the 20 keys get in, giving 10015 polls and x = 200 + 15.
    EXPECT_EQ(frame.polls, 10015u);
    EXPECT_EQ(frame.state.player.x, 215);
}

// A fall-off frame reads no key: its keys enter the queue at the fall-off
// and wait for the next frame's polling, where they fill the queue before
// that frame's own keys arrive.
TEST(Replay, FallOffFramesKeysWaitForTheNextFrame) {
    KeyScript script = keys_in(1, std::vector<KeyCode>(15, "6"));
    script.add(2, "4");
    Replay replay({}, std::move(script));
    // Starting the player at y 312 makes the first frame a fall-off frame.
    replay.game().state.player.y = 312;

    const FrameRecord first = replay.run_frame();
    EXPECT_EQ(first.ended, FrameEnded::falloff);
    EXPECT_EQ(first.polls, 0u);
    EXPECT_EQ(first.state.player.x, 200);
    EXPECT_EQ(first.state.player.y, 1);
    EXPECT_EQ(first.state.counters.level_count, 1) << "the new level comes after the record";
    // All 15 frame-1 keys wait in the platform queue after the fall-off.
    EXPECT_EQ(replay.platform().keys().size(), 15);

    const FrameRecord second = replay.run_frame();
    EXPECT_EQ(second.ended, FrameEnded::poll);
    EXPECT_EQ(second.state.counters.level_count, 2);
    // x 215 comes from the 15 queued "6" keys. Frame 2's "4" finds the queue full and is dropped,
    // so the polls stay at 10015.
    EXPECT_EQ(second.state.player.x, 215);
    EXPECT_EQ(second.polls, 10015u);
}

// One end-screen check: the starting hp and kill count, how the run must end, and the notes of the
// one tune it must play.
struct EndCase {
    float hp;
    float kills;
    FrameEnded ended;
    std::string tune;
};

TEST(Replay, EndScreenEndsTheRunWithTheStateTheEndTestSaw) {
    const EndCase cases[] = {
        {0, 0, FrameEnded::loss, "cbf"},
        {-3, 180, FrameEnded::loss, "cbf"},
        {9000, 180, FrameEnded::win, "bbcdcbbgg"},
    };
    for (const EndCase& c : cases) {
        Replay replay({}, keys_in(1, {"6"}));
        replay.game().state.player.hp = c.hp;
        replay.game().state.counters.kill_count = c.kills;
        std::vector<std::string> lines;
        // Asks for up to 10 frames, but the end screen stops the run after the first, so exactly
        // one trace line is written.
        run_frames(replay, 10,
                   [&lines](const FrameRecord& frame) { lines.push_back(trace_line(frame)); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"ended\":\"" + std::string(to_string(c.ended)) + "\""),
                  std::string::npos)
            << lines[0];
        EXPECT_TRUE(replay.ended());
        EXPECT_EQ(replay.platform().polls(), 0u);
        // The end test saw the state before any key acted. The "6" was never read, and hp is
        // unchanged.
        EXPECT_EQ(replay.game().state.player.hp, c.hp);
        EXPECT_EQ(replay.game().state.player.x, 200) << "no key was read";
        ASSERT_EQ(replay.platform().tunes().size(), 1u);
        EXPECT_EQ(replay.platform().tunes()[0].notes, c.tune);
        EXPECT_EQ(replay.platform().page().pixel(200, 9), 0) << "the end screen is showing";
    }
}

TEST(Replay, RunFramesStopsAfterTheLastFrame) {
    Replay replay({}, {});
    std::vector<std::uint64_t> frames;
    // Frames are numbered from 1, and running all 3 requested frames does not mark the replay
    // ended.
    run_frames(replay, 3, [&frames](const FrameRecord& frame) { frames.push_back(frame.frame); });
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_FALSE(replay.ended());
}

TEST(TraceLine, WritesEveryFieldInItsOrderWithWholeNumbersAsIntegers) {
    game::GameState s;
    s.platforms[0] = {21, 150, 250, 0, 0};
    s.platforms[13] = {-12, 7, 8, 1, 2};
    s.enemies[2] = {1, 1, 5, -100, 16777216};
    s.shots[1] = {3, 4, 1};
    s.bullet = {1, 4, 0.5f, 311};
    s.pickups[0] = {6999, 0, 0, 0};
    s.boots = {1, 1, 200, 14};
    s.player = {200, 9, 10000000, 7, 1, 2, 3, 4, 1, 2499, 1, 4499, 1};
    s.counters = {40, 180, 201, 1, 49, 0, "x"};
    std::string platforms = "[21,150,250,0,0]";
    // Platforms 1 to 12 stay zero, so the line holds 14 platforms. Enemies, shots and pickups hold
    // 3 each.
    for (int i = 1; i < 13; ++i) {
        platforms += ",[0,0,0,0,0]";
    }
    platforms += ",[-12,7,8,1,2]";
    // The counters' seventh member, the string, is left out of the line. Values such as 16777216
    // and 10000000 are written as integers, 0.5 keeps its fraction, and polls beyond the 32-bit
    // range are written whole.
    const std::string expected =
        "{\"frame\":12,\"ended\":\"falloff\",\"polls\":123456789012,\"platforms\":[" + platforms +
        "],\"enemies\":[[0,0,0,0,0],[0,0,0,0,0],[1,1,5,-100,16777216]],"
        "\"shots\":[[0,0,0],[3,4,1],[0,0,0]],\"bullet\":[1,4,0.5,311],"
        "\"pickups\":[[6999,0,0,0],[0,0,0,0],[0,0,0,0]],\"boots\":[1,1,200,14],"
        "\"player\":[200,9,10000000,7,1,2,3,4,1,2499,1,4499,1],"
        "\"counters\":[40,180,201,1,49,0]}";
    EXPECT_EQ(trace_line({12, FrameEnded::falloff, 123456789012u, s}), expected);
}

}  // namespace
}  // namespace ledges::replay
