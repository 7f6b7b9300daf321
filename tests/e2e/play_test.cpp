#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/palette.h"
#include "tests/e2e/running_program.h"
#include "tests/e2e/support/key_repeat.h"

namespace ledges::testing {
namespace {

using namespace std::chrono_literals;
using platform::Page;

// Enemies and their shots appear at random from the first frames on, so a
// run may show one over the pixels compared; such a run is tried again with a
// new layout. A fault of the layer shows in every run.
constexpr int kAttempts = 6;

// How soon Alt+F4 and the close request end the program is measured by
// bench_desktop_layer; here they only have to end it.
constexpr std::chrono::milliseconds kEndWithin = kGamePatience;

constexpr float kStartX = 200;
// The figure starts a pixel above platform 0 and drops onto it in the first
// frame, which shows it at its start.
constexpr float kStartY = 8;
constexpr float kStandingY = 9;
constexpr int kStatusWidth = 27 * 8;  // "hp: 9000  |emenies left: 0 "
constexpr int kStatusHeight = 14;
constexpr int kLineY = 21;
constexpr int kLineLeft = 150;
constexpr int kLineRight = 250;
constexpr std::uint32_t kWhite = platform::kPalette[15];
constexpr std::uint32_t kGrey = platform::kPalette[7];

// The page as the game draws a frame with only platform 0 and the figure
// at (x, y), standing on it unless told otherwise, on the headless platform.
Page reference_page(float player_x, float player_y = kStandingY) {
    platform::HeadlessPlatform headless;
    game::Game game(headless);
    game.start_game();
    game.start_level();
    for (std::size_t i = 1; i < game.state.platforms.size(); ++i) {
        game.state.platforms[i].kind = -1;  // a kind that draws no line
    }
    game.state.player.x = player_x;
    game.state.player.y = player_y;
    game.draw_frame();
    return headless.page();
}

std::vector<Point> platform_line() {
    std::vector<Point> points;
    for (int x = kLineLeft; x <= kLineRight; ++x) {
        points.push_back({x, kLineY});
    }
    return points;
}

std::vector<Point> figure_pixels(const Page& page, int x, int from_row) {
    std::vector<Point> points;
    for (int y = from_row; y <= kLineY; ++y) {
        for (int column = x - 3; column <= x + 6; ++column) {
            if (page.pixel(column, y) != 0) {
                points.push_back({column, y});
            }
        }
    }
    return points;
}

// What the window shows before the figure stands: nothing before the first
// frame, then the first frame.
const std::vector<const Page*>& first_frames() {
    static const Page blank;
    static const Page first = reference_page(kStartX, kStartY);
    static const std::vector<const Page*> pages = {&blank, &first};
    return pages;
}

// The first frames: the whole status line, platform 0 and the figure.
std::vector<Point> start_points(const Page& page) {
    std::vector<Point> points = platform_line();
    for (int y = 0; y < kStatusHeight; ++y) {
        for (int x = 0; x < kStatusWidth; ++x) {
            points.push_back({x, y});
        }
    }
    const std::vector<Point> figure = figure_pixels(page, static_cast<int>(kStartX), 9);
    points.insert(points.end(), figure.begin(), figure.end());
    return points;
}

// Later frames: no enemy or shot reaches below row 19 while the player
// stands at y 9, so platform 0 and the figure's legs there show only what
// the frame's own drawing puts there.
std::vector<Point> lasting_points(const Page& page, int x) {
    std::vector<Point> points = platform_line();
    const std::vector<Point> legs = figure_pixels(page, x, 20);
    points.insert(points.end(), legs.begin(), legs.end());
    return points;
}

// A figure one pixel higher than standing: its left leg ends on row 20 and
// platform 0 shows under it. A half-drawn frame cannot look like this, as
// each leg is one line.
bool shows_lifted_figure(const Picture& picture, int x) {
    return picture.width == Page::kWidth && picture.at(x - 3, kLineY - 1) == kWhite &&
           picture.at(x - 3, kLineY) == kGrey;
}

// The x of the figure standing on platform 0: its legs are the only white
// on rows 20 and 21, nine columns apart, whatever the enemies and their shots
// do to the ledge. Nothing when no whole figure stands there, as in a frame
// half drawn.
std::optional<int> standing_figure_x(const Picture& picture) {
    if (picture.width != Page::kWidth || picture.height != Page::kHeight) {
        return std::nullopt;
    }
    std::vector<int> legs;
    for (int x = 0; x < Page::kWidth; ++x) {
        if (picture.at(x, kLineY - 1) == kWhite && picture.at(x, kLineY) == kWhite) {
            legs.push_back(x);
        }
    }
    if (legs.size() != 2 || legs[1] - legs[0] != 9) {
        return std::nullopt;
    }
    return legs[0] + 3;
}

// Waits until the figure stands at x `to`, having come from x `from` step by
// step towards it; empty then, and otherwise what the window showed. A
// figure seen anywhere else, or back where it has been, ends the wait at
// once.
std::string wait_for_figure_at(XClient& client, unsigned long window, int from, int to) {
    const auto text = [](int x) { return "x " + std::to_string(x); };
    const auto deadline = std::chrono::steady_clock::now() + kGamePatience;
    int reached = from;
    std::optional<int> last;
    for (;;) {
        const std::optional<int> x = standing_figure_x(client.capture(window));
        if (x == to) {
            return {};
        }
        if (x) {
            if (*x < std::min(reached, to) || *x > std::max(reached, to)) {
                return "on its way from " + text(from) + " to " + text(to) +
                       " the figure stood at " + text(reached) + ", then at " + text(*x);
            }
            reached = *x;
            last = x;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return "the figure never stood at " + text(to) + " within " +
                   std::to_string(kGamePatience.count()) + " s; " +
                   (last ? "it stood at " + text(*last) : "it was never seen standing");
        }
        std::this_thread::sleep_for(5ms);
    }
}

struct Outcome {
    bool hard_failure = false;  // a fault whatever the layout
    std::string problem;        // empty: the run went through
};

Outcome disturbed(const std::string& what, const std::string& problem) {
    return {false, what + ": " + problem};
}

Outcome failed(const std::string& what, ChildProcess& process) {
    return {true, what + "; the program's standard error: " + process.standard_error()};
}

Outcome started(RunningProgram& program) {
    if (program.window() == 0) {
        return failed("no window titled \"ledges\" appeared", program.process());
    }
    if (!program.wait_for_frame_size(kGamePatience)) {
        return failed("the window was not sized to the 640x350 frame", program.process());
    }
    return {};
}

// An end the program must reach at once, with exit code 0 and nothing said.
Outcome ended_cleanly(RunningProgram& program, std::chrono::milliseconds within,
                      const std::string& by) {
    const std::optional<int> code = program.process().wait_for_exit(within);
    if (!code) {
        return failed("the program still ran " + std::to_string(within.count()) + " ms after " + by,
                      program.process());
    }
    if (*code != 0 || !program.process().standard_error().empty()) {
        return failed(by + " ended the program with exit code " + std::to_string(*code),
                      program.process());
    }
    return {};
}

class PlayTest : public ::testing::Test {
  protected:
    // Starts the program for one attempt after another until one goes
    // through undisturbed; a hard failure ends the test at once.
    void run_attempts(const std::function<Outcome(int attempt, RunningProgram&)>& attempt) {
        std::string log;
        for (int number = 1; number <= kAttempts; ++number) {
            RunningProgram program(server_, client_);
            Outcome outcome = started(program);
            if (outcome.problem.empty()) {
                outcome = attempt(number, program);
            }
            if (outcome.problem.empty()) {
                return;
            }
            ASSERT_FALSE(outcome.hard_failure) << outcome.problem;
            log += "attempt " + std::to_string(number) + ": " + outcome.problem + "\n";
            std::cerr << "attempt " << number << " disturbed: " << outcome.problem << "\n";
        }
        FAIL() << "no run showed the frames undisturbed:\n" << log;
    }

    void expect(const Outcome& outcome) { EXPECT_TRUE(outcome.problem.empty()) << outcome.problem; }

    std::string dump_name(int attempt, const std::string& what) const {
        return std::string("ledges-e2e-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
               std::to_string(attempt) + "-" + what;
    }

    XvfbServer server_;
    XClient client_{server_.display()};
};

TEST_F(PlayTest, FirstFramesKeysFreezeAndAltF4) {
    run_attempts([&](int attempt, RunningProgram& program) {
        const unsigned long window = program.window();

        // The first frames show what this layout made of the level at once:
        // a picture that holds still and differs from them is a disturbed run.
        const Page start = reference_page(kStartX);
        if (std::string problem =
                wait_for_match(client_, window, start, start_points(start), kGamePatience,
                               dump_name(attempt, "start"), first_frames());
            !problem.empty()) {
            return disturbed("first frames", problem);
        }

        client_.send_keys({"6", "6", "6", "6", "6"});
        const Page moved = reference_page(kStartX + 5);
        if (std::string problem = wait_for_match(client_, window, moved, lasting_points(moved, 205),
                                                 kGamePatience, dump_name(attempt, "moved"));
            !problem.empty()) {
            return disturbed("after five \"6\"", problem);
        }

        // "8" while not flying changes nothing; the "6" after it shows that
        // the keys before it were read, and until it does no picture may
        // show the figure lifted.
        client_.send_keys({"8", "8", "8"});
        client_.send_keys({"6"});
        const Page after_eight = reference_page(kStartX + 6);
        const std::vector<Point> after_eight_points = lasting_points(after_eight, 206);
        const auto deadline = std::chrono::steady_clock::now() + kGamePatience;
        for (;;) {
            const Picture picture = client_.capture(window);
            if (shows_lifted_figure(picture, 205) || shows_lifted_figure(picture, 206)) {
                return failed("\"8\" lifted the figure while it was not flying", program.process());
            }
            if (differences(picture, after_eight, after_eight_points).empty()) {
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return disturbed("after \"8\" and \"6\"",
                                 differences(picture, after_eight, after_eight_points));
            }
            std::this_thread::sleep_for(5ms);
        }

        // Ctrl+NumLock freezes the game; the next key only thaws it.
        client_.send_keys({"ctrl+Num_Lock", "6", "6"});
        const Page thawed = reference_page(kStartX + 7);
        if (std::string problem =
                wait_for_match(client_, window, thawed, lasting_points(thawed, 207), kGamePatience,
                               dump_name(attempt, "thawed"));
            !problem.empty()) {
            return disturbed("after a freeze, its swallowed key and one \"6\"", problem);
        }

        client_.send_keys({"alt+F4"});
        return ended_cleanly(program, kEndWithin, "Alt+F4");
    });
}

// Pause freezes the game as Ctrl+NumLock does, and the key after it only
// thaws it; with keys typed together on both sides of it, the freeze falls
// where it was typed. "4" after Pause in the second burst is the one
// swallowed: a freeze taken before the first "6" would swallow a "6", and
// one taken after the last key would leave the game frozen short of x 208.
// Pause held down repeats, as Ctrl+NumLock does not; a press freezes all
// the same. The server is set to repeat it exactly once while it is held
// (an even count of presses), so that a repeat taken as a press would leave
// the game running.
//
// Only the first frames depend on the layout, which a new attempt draws
// anew; after them a figure anywhere but on its way is a fault.
TEST_F(PlayTest, PauseFreezesUntilTheNextKeyWhichIsSwallowed) {
    struct Burst {
        bool pause_held_first;
        std::vector<std::string> keys;
        int x_after;
    };
    constexpr int kStart = static_cast<int>(kStartX);
    const Burst bursts[] = {
        {false, {"Pause", "6", "6", "6", "6", "6", "6"}, kStart + 5},
        {false, {"6", "6", "Pause", "4", "6"}, kStart + 8},
        {true, {"6", "6"}, kStart + 9},
    };
    const auto xdotool = [&](const std::string& action) {
        ASSERT_EQ(run_program("xdotool", {action, "Pause"}, {{"DISPLAY", server_.display()}}), 0);
    };
    set_key_repeat(server_.display(), 100ms, 60s);
    run_attempts([&](int attempt, RunningProgram& program) {
        const unsigned long window = program.window();
        const Page start = reference_page(kStartX);
        if (std::string problem =
                wait_for_match(client_, window, start, lasting_points(start, kStart), kGamePatience,
                               dump_name(attempt, "start"), first_frames());
            !problem.empty()) {
            return disturbed("first frames", problem);
        }
        int x = kStart;
        for (const Burst& burst : bursts) {
            if (burst.pause_held_first) {
                // The length of the press, well past the repeat delay: not a
                // wait for the program.
                xdotool("keydown");
                std::this_thread::sleep_for(1s);
                xdotool("keyup");
            }
            client_.send_keys(burst.keys);
            if (std::string problem = wait_for_figure_at(client_, window, x, burst.x_after);
                !problem.empty()) {
                return failed(problem, program.process());
            }
            x = burst.x_after;
        }
        client_.send_keys({"alt+F4"});
        return ended_cleanly(program, kEndWithin, "Alt+F4");
    });
}

// Alt+Enter fills the screen with the frame, scaled; again it brings the
// window back to the frame's size.
TEST_F(PlayTest, AltEnterTogglesFullScreen) {
    run_attempts([&](int attempt, RunningProgram& program) {
        const unsigned long window = program.window();
        const Page start = reference_page(kStartX);
        const std::vector<Point> points = lasting_points(start, static_cast<int>(kStartX));
        if (std::string problem = wait_for_match(client_, window, start, points, kGamePatience,
                                                 dump_name(attempt, "start"), first_frames());
            !problem.empty()) {
            return disturbed("the window", problem);
        }

        client_.send_keys({"alt+Return"});
        const auto deadline = std::chrono::steady_clock::now() + kGamePatience;
        while (client_.geometry(window).width != XvfbServer::kScreenWidth &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        const Geometry full = client_.geometry(window);
        if (full.width != XvfbServer::kScreenWidth || full.height != XvfbServer::kScreenHeight) {
            return failed("Alt+Enter left the window at " + std::to_string(full.width) + "x" +
                              std::to_string(full.height),
                          program.process());
        }
        if (std::string problem = wait_for_match(client_, window, start, points, kGamePatience,
                                                 dump_name(attempt, "full"));
            !problem.empty()) {
            return disturbed("full screen", problem);
        }

        client_.send_keys({"alt+Return"});
        if (!program.wait_for_frame_size(kGamePatience)) {
            return failed("a second Alt+Enter did not bring back the 640x350 window",
                          program.process());
        }
        client_.send_keys({"alt+F4"});
        return ended_cleanly(program, kEndWithin, "Alt+F4");
    });
}

// Losing the window to another client, which destroys it, ends the program
// as closing it does.
TEST_F(PlayTest, ClosingOrLosingTheWindowEndsTheProgramWithZero) {
    struct Case {
        const char* how;
        std::function<void(unsigned long window)> end;
    };
    const Case cases[] = {
        {"the close request", [&](unsigned long window) { client_.request_close(window); }},
        {"the window destroyed by another client",
         [&](unsigned long window) {
             ASSERT_EQ(run_program("xdotool", {"windowclose", std::to_string(window)},
                                   {{"DISPLAY", server_.display()}}),
                       0);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.how);
        RunningProgram program(server_, client_);
        const Outcome outcome = started(program);
        ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;
        test.end(program.window());
        expect(ended_cleanly(program, kEndWithin, test.how));
    }
}

// Thousands of key events a second, game keys and others mixed, freezes
// included; the program takes them all and still ends with 0 on Alt+F4.
TEST_F(PlayTest, KeyFloodCrashesNothing) {
    RunningProgram program(server_, client_);
    const Outcome outcome = started(program);
    ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;

    const std::vector<std::string> mix = {"6", "4", "a",    "d",  "w",       "x",      "8",
                                          "2", "q", "Left", "F1", "shift+a", "ctrl+c", "Delete"};
    std::vector<std::string> burst;
    for (int i = 0; i < 1000; ++i) {
        burst.push_back(mix[static_cast<std::size_t>(i) % mix.size()]);
        if (i % 250 == 249) {
            burst.push_back("ctrl+Num_Lock");
        }
        if (i % 250 == 124) {
            burst.push_back("Pause");
        }
    }
    const auto flood_end = std::chrono::steady_clock::now() + 4s;
    std::size_t sent = 0;
    while (std::chrono::steady_clock::now() < flood_end) {
        client_.send_keys(burst);
        sent += burst.size();
        ASSERT_TRUE(program.process().running()) << program.process().standard_error();
    }
    std::cerr << "sent " << sent << " key presses\n";

    // The window works through what still waits before it sees Alt+F4.
    client_.send_keys({"alt+F4"});
    expect(ended_cleanly(program, kEndWithin, "Alt+F4 after the flood"));
}

}  // namespace
}  // namespace ledges::testing
