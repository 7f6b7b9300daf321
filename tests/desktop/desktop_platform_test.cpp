/*
 * Drives DesktopPlatform from outside and checks what a game sees and what the display receives:
 * the key queue (freezing, the fifteen-key limit, swallowed keys), the end prompt, music waits,
 * stop(), the exit code and message of a failing game, and the frames. Most tests run a game
 * through start_game on its own thread, wait with eventually until it blocks, and then require
 * that a blocked thread gets under a quarter of the processor time a spinning thread gets. Frames
 * are checked against a HeadlessPlatform given the same calls: its page, turned into RGBA, must
 * match the newest frame byte for byte.
 */
#include "platform/desktop/desktop_platform.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/music.h"
#include "platform/palette.h"
#include "tests/desktop/thread_watch.h"

namespace ledges::platform {
namespace {

using namespace std::chrono_literals;
using watch::cpu_beside_a_spinner;
using watch::eventually;
using watch::thread_sleeps;

// Turns a page into the same RGBA layout, kRgbaFrameBytes long, that the platform's frames use, so
// the two can be compared with memcmp.
std::vector<std::uint8_t> rgba_of(const Page& page) {
    std::vector<std::uint8_t> rgba(kRgbaFrameBytes);
    page_to_rgba(page, rgba.data());
    return rgba;
}

// False while nothing has been published (null rgba). It is called again on each try inside
// eventually, so it always checks the newest frame.
bool newest_frame_is(DesktopPlatform& platform, const std::vector<std::uint8_t>& expected) {
    const FrameExchange::Frame frame = platform.frames().take_newest();
    return frame.rgba != nullptr && std::memcmp(frame.rgba, expected.data(), expected.size()) == 0;
}

// A game thread that does not stop within the layer's wait is left behind,
// and stop() says so.
void expect_stop_ends_the_game(DesktopPlatform& platform) {
    EXPECT_TRUE(platform.stop()) << "the game thread did not stop";
}

// A frozen read_key blocks until some key arrives; that key thaws the game and is swallowed, so
// the read returns "", and keys after it queue normally.
TEST(DesktopPlatformTest, AFrozenGameWaitsInReadKeyUntilTheNextKeyWhichIsSwallowed) {
    DesktopPlatform platform;
    platform.freeze_key();
    std::atomic<pid_t> game_id{0};
    std::atomic<bool> returned{false};
    KeyCode read;
    std::thread game([&] {
        game_id = watch::this_thread_id();
        read = platform.read_key();
        returned = true;
    });
    ASSERT_TRUE(eventually([&] { return game_id != 0 && thread_sleeps(game_id); }))
        << "the frozen game never blocked";
    // Blocking is checked twice: the thread must be sleeping, and it must take well under the
    // processor time of a thread that spins beside it.
    const watch::CpuShare cpu = cpu_beside_a_spinner(game.native_handle());
    EXPECT_LT(cpu.watched, cpu.spinner / 4) << "the frozen game spins";
    EXPECT_FALSE(returned);

    platform.deliver_key("x");
    game.join();
    EXPECT_EQ(read, "");
    platform.deliver_key("y");
    EXPECT_EQ(platform.read_key(), "y");
    // keys_queued counts keys taken into the queue even after they are read: "y" counts, the
    // swallowed "x" does not.
    EXPECT_EQ(platform.keys_queued(), 1u);
}

// If the second freeze_key did not cancel the first, this read_key on the test thread would block
// and hang the test.
TEST(DesktopPlatformTest, CtrlNumLockAgainThawsAsAnyKeyDoes) {
    DesktopPlatform platform;
    platform.freeze_key();
    platform.freeze_key();
    EXPECT_EQ(platform.read_key(), "");
    // The two-byte extended key is built with its length so that the leading zero byte survives,
    // and it comes back whole.
    platform.deliver_key(std::string_view("\0H", 2));
    EXPECT_EQ(platform.read_key(), std::string("\0H", 2));
}

// Keys past fifteen waiting are refused rather than pushing older ones out: the first fifteen
// letters come back in order, and an empty queue then reads "" without blocking.
TEST(DesktopPlatformTest, KeysBeyondFifteenWaitingAreDroppedAndCounted) {
    DesktopPlatform platform;
    for (int i = 0; i < 20; ++i) {
        platform.deliver_key(std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(platform.keys_queued(), 15u);
    EXPECT_EQ(platform.keys_dropped(), 5u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(platform.read_key(), std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(platform.read_key(), "");
}

// The prompt reaches the frames; keys that waited before it are dropped, and
// the wait for a fresh one takes no processor time.
TEST(DesktopPlatformTest, EndProgramWritesThePromptAndEndsOnAFreshKey) {
    // Both keys delivered before start_game must still be waiting when the prompt appears, and
    // must not end the run.
    DesktopPlatform platform;
    platform.deliver_key("a");
    platform.deliver_key("b");
    std::atomic<pthread_t> game_thread{};
    std::atomic<pid_t> game_id{0};
    platform.start_game([&](Platform& game) {
        game_thread = pthread_self();
        game_id = watch::this_thread_id();
        game.set_screen_mode(kMode640x350);
        game.end_program();
    });
    // Frames are built only by the housekeeping passes, so without this call no frame would ever
    // appear.
    platform.start_housekeeping();

    HeadlessPlatform reference;
    reference.set_screen_mode(kMode640x350);
    // HeadlessPlatform's end_program throws ProgramEnded after drawing the prompt; catching it
    // lets the test read the page it left.
    try {
        reference.end_program();
    } catch (const ProgramEnded&) {
    }
    const std::vector<std::uint8_t> expected = rgba_of(reference.page());
    ASSERT_TRUE(eventually([&] { return newest_frame_is(platform, expected); }));

    ASSERT_TRUE(eventually([&] { return thread_sleeps(game_id); }))
        << "the wait for a key never blocked";
    const watch::CpuShare cpu = cpu_beside_a_spinner(game_thread);
    EXPECT_LT(cpu.watched, cpu.spinner / 4) << "the wait for a key spins";
    EXPECT_FALSE(platform.end_requested()) << "a key from before the prompt ended the run";

    platform.deliver_key("z");
    ASSERT_TRUE(eventually([&] { return platform.end_requested().has_value(); }));
    // A run ended by a fresh key after the prompt ends with exit code 0.
    EXPECT_EQ(platform.end_requested(), 0);
    expect_stop_ends_the_game(platform);
}

// A tune's wait is cut short by stop(): the second tune here is still being
// waited for when the run ends.
TEST(DesktopPlatformTest, PlayMusicReturnsWhenTheTunePlayerSaysAndStopCutsTheWaitShort) {
    // The first tune's measured wait must last at least as long as render_tune says. The second
    // call is still blocked when stop() runs, so it never returns, and stopping records no end.
    DesktopPlatform platform;
    std::atomic<double> first_wait{-1.0};
    std::atomic<pid_t> game_id{0};
    std::atomic<bool> second_returned{false};
    platform.start_game([&](Platform& game) {
        game_id = watch::this_thread_id();
        const auto start = watch::Clock::now();
        game.play_music("cbf");
        first_wait = std::chrono::duration<double>(watch::Clock::now() - start).count();
        game.play_music("bbcdcbbgg");
        second_returned = true;
    });
    ASSERT_TRUE(eventually([&] { return first_wait >= 0.0; }));
    EXPECT_GE(first_wait, render_tune("cbf").wait_seconds);

    ASSERT_TRUE(eventually([&] { return thread_sleeps(game_id); }));
    expect_stop_ends_the_game(platform);
    EXPECT_FALSE(second_returned);
    EXPECT_FALSE(platform.end_requested());
}

// A game that never calls into the layer cannot be stopped: it is left
// running, and stop() says so every time it is asked.
TEST(DesktopPlatformTest, StopSaysWhenItLeavesTheGameThreadRunning) {
    struct Run {
        DesktopPlatform platform;
        std::atomic<bool> started{false};
        std::atomic<bool> released{false};
    };
    // Never destroyed: the game thread left behind still reaches it.
    Run* const run = new Run();
    run->platform.start_game([run](Platform&) {
        run->started = true;
        while (!run->released) {
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(eventually([&] { return run->started.load(); }));
    EXPECT_FALSE(run->platform.stop());
    EXPECT_FALSE(run->platform.stop()) << "a second stop() forgot the thread left running";
    // Once released, the thread left behind returns from its game function, and that still records
    // an end.
    run->released = true;
    EXPECT_TRUE(eventually([&] { return run->platform.end_requested().has_value(); }));
}

TEST(DesktopPlatformTest, AGameThatThrowsEndsTheRunWithOneAndSaysWhy) {
    struct Case {
        const char* name;
        DesktopPlatform::GameMain game;
        int exit_code;
        const char* message;
    };
    // A std exception is reported with its what() text, any other throw with a general message, an
    // unsupported screen mode as an error, and a plain return gives 0 and prints nothing.
    const Case cases[] = {
        {"throws", [](Platform&) { throw std::runtime_error("out of frames"); }, 1,
         "ledges: critical error: out of frames\n"},
        {"throws no exception", [](Platform&) { throw 42; }, 1,
         "ledges: critical error in the game\n"},
        {"asks for another screen mode", [](Platform& platform) { platform.set_screen_mode(12); },
         1,
         "ledges: critical error: screen mode 12 is not supported; the only mode is 9 (640x350, "
         "16 colours)\n"},
        {"returns", [](Platform&) {}, 0, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DesktopPlatform platform;
        ::testing::internal::CaptureStderr();
        platform.start_game(test.game);
        const bool ended = eventually([&] { return platform.end_requested().has_value(); });
        platform.stop();
        // Stderr is collected before the assertion below, so a failing ASSERT cannot leave stderr
        // captured for the cases that follow.
        const std::string error = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_EQ(platform.end_requested(), test.exit_code);
        EXPECT_EQ(error, test.message);
    }
}

// The blank text page of the start shows no frame; once the game selects its
// mode every second housekeeping pass copies the page through the palette.
TEST(DesktopPlatformTest, FramesCopyThePageOnceTheModeIsSelected) {
    DesktopPlatform platform;
    // Housekeeping runs on a thread of its own whose kernel id the test keeps, so its sleeps can
    // be counted.
    const pid_t housekeeping = watch::new_thread_of([&] { platform.start_housekeeping(); });
    ASSERT_NE(housekeeping, 0);
    // Each pass ends in a sleep: five of them give two chances to build a frame.
    const long switches = watch::voluntary_switches(housekeeping);
    ASSERT_TRUE(
        eventually([&] { return watch::voluntary_switches(housekeeping) >= switches + 5; }));
    // No frame yet, although the passes have run: the blank start page gives none.
    EXPECT_EQ(platform.frames().take_newest().rgba, nullptr);

    HeadlessPlatform reference;
    // The same drawing calls go to both platforms through CorePlatform, so the reference page is
    // exactly what the desktop frame must show.
    for (CorePlatform* target :
         {static_cast<CorePlatform*>(&platform), static_cast<CorePlatform*>(&reference)}) {
        target->set_screen_mode(kMode640x350);
        target->draw_line(150, 21, 250, 21, 7);
        target->draw_circle(320, 175, 40, 5);
        target->print_string("hp:");
        target->set_pixel(639, 349, 12);
    }
    const std::vector<std::uint8_t> expected = rgba_of(reference.page());
    EXPECT_TRUE(eventually([&] { return newest_frame_is(platform, expected); }));
}

}  // namespace
}  // namespace ledges::platform
