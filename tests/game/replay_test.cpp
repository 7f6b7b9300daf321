#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/support/wait_until.h"
#include "tools/key_script.h"
#include "tools/quoted_excerpt.h"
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
        {"\n\n1 4\n1 \xc3\xa9\n", 4, "key \"\\xC3\\xA9\""},
        {"1 \x1b]0;title\x07\n", 1, "key \"\\x1B]0;title\\x07\""},
        {"1 " + std::string(10'000'000, 'x') + "\n", 1,
         "key \"" + std::string(40, 'x') + "\u2026\""},
        {std::string(100'000, '7') + "x 4\n", 1, "frame \"" + std::string(40, '7') + "\u2026\""},
    };
    for (const BadScriptCase& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const KeyScriptError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
            EXPECT_LT(std::string(error.what()).size(), 100u) << error.what();
        }
    }
}

struct ExcerptCase {
    std::string text;
    std::string shown;
};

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

    // `shell_first` runs in the same shell just before the program.
    Outcome run_program(const std::vector<std::string>& args,
                        const std::string& shell_first = "") const {
        const std::filesystem::path out = temp_path("stdout");
        const std::filesystem::path err = temp_path("stderr");
        std::string command = shell_first + "'" LEDGES_REPLAY_PROGRAM "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

    // The names in the folder but for the program's standard output and
    // error, in order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout" && name != "stderr") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path folder_;
};

// One line on stderr that a terminal shows as it stands.
void expect_one_printable_line(const std::string& err) {
    EXPECT_TRUE(err.starts_with("ledges-replay: ")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_LT(err.size(), 600u) << err.substr(0, 600);
    EXPECT_TRUE(std::all_of(err.begin(), err.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) >= 0x20;
    })) << err;
}

struct UsageCase {
    std::vector<std::string> args;
    std::string problem;
};

TEST_F(ReplayProgram, RefusesBadInputWithStatusTwoAndOneLine) {
    namespace fs = std::filesystem;
    const std::string bad_script = write_temp("bad_keys", "1 4\n# fine\n3 4 xy\n").string();
    const std::string control_script = write_temp("control_keys", "1 \x1b]0;title\x07\n").string();
    const std::string keys = write_temp("keys", "1 4\n").string();
    const std::string picture = write_temp("picture.png", "old picture").string();
    fs::create_directory(temp_path("sub"));
    fs::create_hard_link(picture, temp_path("hard.png"));
    fs::create_symlink(picture, temp_path("soft.png"));
    fs::create_symlink(keys, temp_path("keys_link"));
    fs::create_symlink(temp_path("nothing"), temp_path("dangling.png"));
    const std::string trace = temp_path("unwritten_trace").string();
    const std::string sub = temp_path("sub").string();
    const UsageCase cases[] = {
        {{"--foo"}, "unknown argument \"--foo\""},
        {{"extra"}, "unknown argument \"extra\""},
        {{"\x1b[2J" + std::string(100'000, 'x')}, "unknown argument \"\\x1B[2Jxxx"},
        {{"--time"}, "--time needs a value"},
        {{"--time", "abc"}, "--time"},
        {{"--time", "-1"}, "--time"},
        {{"--time", "86400"}, "--time"},
        {{"--time", "nan"}, "--time"},
        {{"--time", "\x1b[2J"}, "not \"\\x1B[2J\""},
        {{"--poll-us", "-0.5"}, "--poll-us"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "1.5"}, "--frames"},
        {{"--trace", ""}, "--trace needs a file name"},
        {{"--keys", "/nonexistent/keys"}, "cannot read key script /nonexistent/keys"},
        {{"--keys", ::testing::TempDir()}, "folder"},
        {{"--keys", bad_script, "--trace", trace}, bad_script + " line 3: key \"xy\""},
        {{"--keys", control_script}, "key \"\\x1B]0;title\\x07\""},
        {{"--trace", "/nonexistent/folder/trace"}, "cannot write trace"},
        {{"--png", "/nonexistent/folder/picture.png"}, "cannot write picture"},
        {{"--png", sub}, "cannot write picture " + sub + ": it is a folder"},
        {{"--png", sub + "/new/"}, "it names a folder"},
        {{"--png", temp_path("dangling.png").string()}, "a link to a file that does not exist"},
        // One file by two names: nothing is written to either.
        {{"--trace", picture, "--png", picture}, "are one file"},
        {{"--trace", sub + "/../picture.png", "--png", picture}, "are one file"},
        {{"--trace", temp_path("hard.png").string(), "--png", picture}, "are one file"},
        {{"--png", picture, "--trace", temp_path("soft.png").string()}, "are one file"},
        {{"--trace", trace, "--png", sub + "/.././unwritten_trace"}, "are one file"},
        {{"--trace", "-", "--png", temp_path("stdout").string()}, "are one file"},
        {{"--keys", keys, "--trace", keys}, "it is the key script"},
        {{"--keys", temp_path("keys_link").string(), "--png", keys}, "it is the key script"},
    };
    for (const UsageCase& c : cases) {
        const Outcome outcome = run_program(c.args);
        const std::string args = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_TRUE(outcome.out.empty()) << args;
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        expect_one_printable_line(outcome.err);
    }
    EXPECT_EQ(read_file(picture), "old picture");
    EXPECT_EQ(read_file(keys), "1 4\n");
    EXPECT_EQ(files(),
              (std::vector<std::string>{"bad_keys", "control_keys", "dangling.png", "hard.png",
                                        "keys", "keys_link", "picture.png", "soft.png", "sub"}))
        << "nothing is written, and no file is left half-made";
}

TEST_F(ReplayProgram, PrintsItsUsageForHelp) {
    const std::string trace = temp_path("trace").string();
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"--frames", "3", "--help", "--trace", trace},
    };
    for (const std::vector<std::string>& args : cases) {
        const Outcome outcome = run_program(args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.out.starts_with("usage: ledges-replay [--time T] [--poll-us U]"))
            << outcome.out;
        EXPECT_NE(outcome.out.find("--png FILE"), std::string::npos) << outcome.out;
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    }
    EXPECT_TRUE(files().empty()) << "--help runs nothing";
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

// A deadline that only a hung program misses.
template <typename Condition>
bool eventually(Condition condition) {
    return ledges::testing::wait_until(condition, std::chrono::seconds(120));
}

bool is_png(const std::string& bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

std::filesystem::perms permissions(const std::filesystem::path& path) {
    return std::filesystem::symlink_status(path).permissions();
}

// A file is replaced whole and keeps its permissions; a link keeps pointing
// at the file it names, which gets the picture; a device or FIFO is written
// in place and stays.
TEST_F(ReplayProgram, WritesThroughLinksIntoDevicesAndFifosAndKeepsPermissions) {
    namespace fs = std::filesystem;
    const fs::path old_picture = write_temp("old.png", "old picture");
    fs::permissions(old_picture,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path linked = write_temp("linked.png", "old picture");
    fs::create_symlink(linked, temp_path("link.png"));
    const fs::path fifo = temp_path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Reads every writer's bytes until the runs are over, so that a
    // program that opens the FIFO twice does not hang.
    std::string from_fifo;
    std::atomic<bool> runs_over{false};
    std::atomic<bool> reader_done{false};
    std::thread reader([&] {
        while (!runs_over) {
            std::ifstream in(fifo, std::ios::binary);
            from_fifo.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        reader_done = true;
    });
    const std::vector<std::string> cases[] = {
        {"--frames", "1", "--png", old_picture.string(), "--trace", "/dev/null"},
        {"--frames", "1", "--png", temp_path("link.png").string()},
        {"--frames", "1", "--png", fifo.string()},
    };
    for (const std::vector<std::string>& args : cases) {
        const Outcome outcome = run_program(args);
        EXPECT_EQ(outcome.status, 0) << args[3];
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    }
    runs_over = true;
    // The reader waits for a writer: be one until it is gone.
    EXPECT_TRUE(eventually([&] {
        if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
            close(writer);
        }
        return reader_done.load();
    }));
    reader.join();

    EXPECT_TRUE(is_png(read_file(old_picture)));
    EXPECT_EQ(permissions(old_picture),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(temp_path("link.png")));
    EXPECT_TRUE(is_png(read_file(linked)));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(is_png(from_fifo)) << from_fifo.size() << " bytes from the FIFO";
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(files(), (std::vector<std::string>{"fifo", "link.png", "linked.png", "old.png"}));
}

struct FailedWriteCase {
    std::string shell_first;
    std::vector<std::string> args;
    std::string problem;
};

// A device that takes no byte, and a limit on the size of files, make the
// writes fail part way: the paths stay as they were, new ones do not appear.
TEST_F(ReplayProgram, LeavesEveryPathAsItWasWhenAWriteFails) {
    namespace fs = std::filesystem;
    const fs::path old_picture = write_temp("old.png", "old picture");
    const fs::path old_trace = write_temp("old_trace", "old trace");
    fs::permissions(old_trace, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path full = temp_path("full");
    // The device node of /dev/full, which only a privileged user may make.
    const bool has_device = mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const std::string limit = "trap '' XFSZ; ulimit -f 1; ";
    std::vector<FailedWriteCase> cases = {
        {limit,
         {"--frames", "1", "--png", old_picture.string()},
         "cannot write picture " + old_picture.string()},
        {limit, {"--frames", "50", "--trace", old_trace.string()}, "cannot write trace"},
        {limit, {"--frames", "50", "--trace", temp_path("new_trace").string()}, "File too large"},
        {limit, {"--frames", "1", "--png", temp_path("new.png").string()}, "File too large"},
        {"",
         {"--trace", "/dev/full", "--png", temp_path("new.png").string()},
         "cannot write trace /dev/full: No space left on device"},
    };
    if (has_device) {
        cases.push_back({"", {"--frames", "1", "--png", full.string()}, "No space left on device"});
        cases.push_back({"",
                         {"--trace", full.string(), "--png", temp_path("new.png").string()},
                         "cannot write trace " + full.string()});
    } else {
        std::printf("no device node made (%s): the device cases are left out\n",
                    std::strerror(errno));
    }
    for (const FailedWriteCase& c : cases) {
        const Outcome outcome = run_program(c.args, c.shell_first);
        EXPECT_EQ(outcome.status, 1) << c.args.back();
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        expect_one_printable_line(outcome.err);
    }
    EXPECT_EQ(read_file(old_picture), "old picture");
    EXPECT_EQ(read_file(old_trace), "old trace");
    EXPECT_EQ(permissions(old_trace), fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> expected = {"old.png", "old_trace"};
    if (has_device) {
        EXPECT_TRUE(fs::is_character_file(full));
        expected.insert(expected.begin(), "full");
    }
    EXPECT_EQ(files(), expected) << "no new file, and no temporary file left";
}

TEST_F(ReplayProgram, RemovesItsTemporaryFilesWhenEndedBySignal) {
    const std::string trace = temp_path("trace").string();
    const std::string png = temp_path("picture.png").string();
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (const int reset : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
                std::signal(reset, SIG_DFL);
            }
            execl(LEDGES_REPLAY_PROGRAM, LEDGES_REPLAY_PROGRAM, "--frames", "1000000000", "--trace",
                  trace.c_str(), "--png", png.c_str(), nullptr);
            _exit(127);
        }
        // The two temporary files are made before the first frame.
        EXPECT_TRUE(eventually([&] { return files().size() == 2; })) << signal_number;
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_TRUE(files().empty()) << signal_number;
    }
}

TEST_F(ReplayProgram, NoFramesWritesNoLine) {
    const Outcome outcome = run_program({"--frames", "0", "--trace", "-"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.empty());
}

}  // namespace
}  // namespace ledges::replay
