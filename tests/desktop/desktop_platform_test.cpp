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

namespace ledges::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double cpu_seconds(pthread_t thread) {
    clockid_t clock = 0;
    timespec time{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return -1.0;
    }
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::vector<std::uint8_t> rgba_of(const Page& page) {
    std::vector<std::uint8_t> rgba(kRgbaFrameBytes);
    page_to_rgba(page, rgba.data());
    return rgba;
}

bool newest_frame_is(DesktopPlatform& platform, const std::vector<std::uint8_t>& expected) {
    const FrameExchange::Frame frame = platform.frames().take_newest();
    return frame.rgba != nullptr && std::memcmp(frame.rgba, expected.data(), expected.size()) == 0;
}

TEST(DesktopPlatformTest, AFrozenGameWaitsInReadKeyUntilTheNextKeyWhichIsSwallowed) {
    DesktopPlatform platform;
    platform.freeze_key();
    std::atomic<bool> returned{false};
    KeyCode read;
    std::thread game([&] {
        read = platform.read_key();
        returned = true;
    });
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(returned);
    EXPECT_LT(cpu_seconds(game.native_handle()), 0.03) << "the frozen game spins";

    platform.deliver_key("x");
    game.join();
    EXPECT_EQ(read, "");
    platform.deliver_key("y");
    EXPECT_EQ(platform.read_key(), "y");
    EXPECT_EQ(platform.keys_queued(), 1u);
}

TEST(DesktopPlatformTest, CtrlNumLockAgainThawsAsAnyKeyDoes) {
    DesktopPlatform platform;
    platform.freeze_key();
    platform.freeze_key();
    EXPECT_EQ(platform.read_key(), "");
    platform.deliver_key(std::string_view("\0H", 2));
    EXPECT_EQ(platform.read_key(), std::string("\0H", 2));
}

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
    DesktopPlatform platform;
    platform.deliver_key("a");
    platform.deliver_key("b");
    std::atomic<pthread_t> game_thread{};
    std::atomic<bool> started{false};
    platform.start_game([&](Platform& game) {
        game_thread = pthread_self();
        started = true;
        game.set_screen_mode(kMode640x350);
        game.end_program();
    });
    platform.start_housekeeping();

    HeadlessPlatform reference;
    reference.set_screen_mode(kMode640x350);
    try {
        reference.end_program();
    } catch (const ProgramEnded&) {
    }
    const std::vector<std::uint8_t> expected = rgba_of(reference.page());
    ASSERT_TRUE(eventually([&] { return newest_frame_is(platform, expected); }, 2s));

    ASSERT_TRUE(started);
    const double cpu_before = cpu_seconds(game_thread);
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(cpu_seconds(game_thread) - cpu_before, 0.02) << "the wait for a key spins";
    EXPECT_FALSE(platform.end_requested()) << "a key from before the prompt ended the run";

    platform.deliver_key("z");
    ASSERT_TRUE(eventually([&] { return platform.end_requested().has_value(); }, 1s));
    EXPECT_EQ(platform.end_requested(), 0);
    const auto stop_start = Clock::now();
    platform.stop();
    EXPECT_LT(Clock::now() - stop_start, 300ms);
}

TEST(DesktopPlatformTest, PlayMusicReturnsWhenTheTunePlayerSaysAndStopCutsTheWaitShort) {
    DesktopPlatform platform;
    std::atomic<double> first_wait{-1.0};
    std::atomic<bool> second_returned{false};
    platform.start_game([&](Platform& game) {
        const auto start = Clock::now();
        game.play_music("cbf");
        first_wait = std::chrono::duration<double>(Clock::now() - start).count();
        game.play_music("bbcdcbbgg");
        second_returned = true;
    });
    ASSERT_TRUE(eventually([&] { return first_wait >= 0.0; }, 3s));
    EXPECT_GE(first_wait, render_tune("cbf").wait_seconds);
    EXPECT_LT(first_wait, render_tune("cbf").wait_seconds + 0.5);

    std::this_thread::sleep_for(100ms);
    const auto stop_start = Clock::now();
    platform.stop();
    EXPECT_LT(Clock::now() - stop_start, 300ms);
    EXPECT_FALSE(second_returned);
    EXPECT_FALSE(platform.end_requested());
}

TEST(DesktopPlatformTest, AGameThatThrowsEndsTheRunWithOneAndSaysWhy) {
    struct Case {
        const char* name;
        DesktopPlatform::GameMain game;
        int exit_code;
        const char* message;
    };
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
        const bool ended = eventually([&] { return platform.end_requested().has_value(); }, 1s);
        platform.stop();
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
    platform.start_housekeeping();
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(platform.frames().take_newest().rgba, nullptr);

    HeadlessPlatform reference;
    for (CorePlatform* target :
         {static_cast<CorePlatform*>(&platform), static_cast<CorePlatform*>(&reference)}) {
        target->set_screen_mode(kMode640x350);
        target->draw_line(150, 21, 250, 21, 7);
        target->draw_circle(320, 175, 40, 5);
        target->print_string("hp:");
        target->set_pixel(639, 349, 12);
    }
    const std::vector<std::uint8_t> expected = rgba_of(reference.page());
    EXPECT_TRUE(eventually([&] { return newest_frame_is(platform, expected); }, 1s));
}

}  // namespace
}  // namespace ledges::platform
