#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "tools/key_script.h"
#include "tools/replay_run.h"

namespace ledges::replay {
namespace {

using platform::KeyCode;

KeyScript parse(const std::string& text) {
    std::istringstream in(text);
    return parse_key_script(in);
}

struct ScriptCase {
    std::string text;
    std::uint64_t frame;
    std::vector<KeyCode> keys;
};

TEST(KeyScript, ReadsOneKeyATokenInFileOrder) {
    const ScriptCase cases[] = {
        {"1 4 4 4\n", 1, {"4", "4", "4"}},
        {"# a comment\n\n  \t\n2 ^4B #20 a\n", 2, {KeyCode("\0\x4B", 2), " ", "a"}},
        {"3 # ^ \t x\r\n", 3, {"#", "^", "x"}},
        {"5 6\n4 a\n5 4\n", 5, {"6", "4"}},
        {"  # indented comment\n007 ^ff #FF #00\n",
         7,
         {KeyCode("\0\xff", 2), "\xff", KeyCode(1, '\0')}},
        {"8 A\n8\n8 D", 8, {"A", "D"}},
    };
    for (const ScriptCase& c : cases) {
        const KeyScript script = parse(c.text);
        const std::vector<KeyCode>* keys = script.keys_for(c.frame);
        ASSERT_NE(keys, nullptr) << c.text;
        EXPECT_EQ(*keys, c.keys) << c.text;
    }
    EXPECT_EQ(parse("1 4\n").keys_for(2), nullptr);
}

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
        {"\n\n1 4\n1 \xc3\xa9\n", 4, "key"},
    };
    for (const BadScriptCase& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const KeyScriptError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
    }
}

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
    EXPECT_EQ(replay.run_frame().polls, 10003u);
    const FrameRecord second = replay.run_frame();
    EXPECT_EQ(second.state.player.x, 197);
    EXPECT_EQ(second.polls, 20003u);
}

// 16 slots: a key arriving while 15 wait is dropped.
TEST(Replay, KeysEnterThroughTheQueueRule) {
    Replay replay({}, keys_in(1, std::vector<KeyCode>(20, "6")));
    const FrameRecord frame = replay.run_frame();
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
    replay.game().state.player.y = 312;

    const FrameRecord first = replay.run_frame();
    EXPECT_EQ(first.ended, FrameEnded::falloff);
    EXPECT_EQ(first.polls, 0u);
    EXPECT_EQ(first.state.player.x, 200);
    EXPECT_EQ(first.state.player.y, 1);
    EXPECT_EQ(first.state.counters.level_count, 1) << "the new level comes after the record";
    EXPECT_EQ(replay.platform().keys().size(), 15);

    const FrameRecord second = replay.run_frame();
    EXPECT_EQ(second.ended, FrameEnded::poll);
    EXPECT_EQ(second.state.counters.level_count, 2);
    EXPECT_EQ(second.state.player.x, 215);
    EXPECT_EQ(second.polls, 10015u);
}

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
        run_frames(replay, 10,
                   [&lines](const FrameRecord& frame) { lines.push_back(trace_line(frame)); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"ended\":\"" + std::string(to_string(c.ended)) + "\""),
                  std::string::npos)
            << lines[0];
        EXPECT_TRUE(replay.ended());
        EXPECT_EQ(replay.platform().polls(), 0u);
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
    for (int i = 1; i < 13; ++i) {
        platforms += ",[0,0,0,0,0]";
    }
    platforms += ",[-12,7,8,1,2]";
    const std::string expected =
        "{\"frame\":12,\"ended\":\"falloff\",\"polls\":123456789012,\"platforms\":[" + platforms +
        "],\"enemies\":[[0,0,0,0,0],[0,0,0,0,0],[1,1,5,-100,16777216]],"
        "\"shots\":[[0,0,0],[3,4,1],[0,0,0]],\"bullet\":[1,4,0.5,311],"
        "\"pickups\":[[6999,0,0,0],[0,0,0,0],[0,0,0,0]],\"boots\":[1,1,200,14],"
        "\"player\":[200,9,10000000,7,1,2,3,4,1,2499,1,4499,1],"
        "\"counters\":[40,180,201,1,49,0]}";
    EXPECT_EQ(trace_line({12, FrameEnded::falloff, 123456789012u, s}), expected);
}

// The program itself: exit status, standard output and standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the built program with its files in a folder of the test's own:
// tests run in parallel processes.
class ReplayProgram : public ::testing::Test {
  protected:
    ReplayProgram()
        : folder_(std::filesystem::path(::testing::TempDir()) /
                  ("ledges_replay_test_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(folder_);
    }
    ~ReplayProgram() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path temp_path(const std::string& name) const { return folder_ / name; }

    std::filesystem::path write_temp(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = temp_path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Outcome run_program(const std::vector<std::string>& args) const {
        const std::filesystem::path out = temp_path("stdout");
        const std::filesystem::path err = temp_path("stderr");
        std::string command = "'" LEDGES_REPLAY_PROGRAM "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

  private:
    std::filesystem::path folder_;
};

struct UsageCase {
    std::vector<std::string> args;
    std::string problem;
};

TEST_F(ReplayProgram, RefusesBadInputWithStatusTwoAndOneLine) {
    const std::string bad_script = write_temp("bad_keys", "1 4\n# fine\n3 4 xy\n").string();
    const std::string trace = temp_path("unwritten_trace").string();
    std::filesystem::remove(trace);
    const UsageCase cases[] = {
        {{"--foo"}, "unknown argument \"--foo\""},
        {{"extra"}, "unknown argument \"extra\""},
        {{"--time"}, "--time needs a value"},
        {{"--time", "abc"}, "--time"},
        {{"--time", "-1"}, "--time"},
        {{"--time", "86400"}, "--time"},
        {{"--time", "nan"}, "--time"},
        {{"--poll-us", "-0.5"}, "--poll-us"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "1.5"}, "--frames"},
        {{"--trace", ""}, "--trace needs a file name"},
        {{"--keys", "/nonexistent/keys"}, "cannot read key script /nonexistent/keys"},
        {{"--keys", ::testing::TempDir()}, "folder"},
        {{"--keys", bad_script, "--trace", trace}, bad_script + " line 3: key \"xy\""},
        {{"--trace", "/nonexistent/folder/trace"}, "cannot write trace"},
        {{"--png", "/nonexistent/folder/picture.png"}, "cannot write picture"},
    };
    for (const UsageCase& c : cases) {
        const Outcome outcome = run_program(c.args);
        const std::string args = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_TRUE(outcome.out.empty()) << args;
        EXPECT_TRUE(outcome.err.starts_with("ledges-replay: ")) << outcome.err;
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
    EXPECT_FALSE(std::filesystem::exists(trace)) << "nothing is written after a bad script";
}

TEST_F(ReplayProgram, WritesATraceLineAFrameAndThePicture) {
    const std::string keys = write_temp("keys", "# three steps left\n1 4 4 4\n").string();
    const std::string png = temp_path("picture.png").string();
    const Outcome outcome = run_program({"--time", "0", "--poll-us", "0", "--keys", keys,
                                         "--frames", "2", "--trace", "-", "--png", png});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    std::istringstream lines(outcome.out);
    std::string first;
    std::string second;
    std::string third;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, third));
    EXPECT_TRUE(first.starts_with(
        "{\"frame\":1,\"ended\":\"poll\",\"polls\":10003,"
        "\"platforms\":[[21,150,250,0,0],[229,340,478,138,1],[201,246,474,228,1],"))
        << first;
    EXPECT_NE(second.find("\"player\":[197,9,"), std::string::npos) << second;
    EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(ReplayProgram, NoFramesWritesNoLine) {
    const Outcome outcome = run_program({"--frames", "0", "--trace", "-"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.empty());
}

}  // namespace
}  // namespace ledges::replay
