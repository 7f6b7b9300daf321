#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "platform/desktop/desktop_platform.h"

namespace ledges::platform {
namespace {

// Its destructor runs with the process's exit handlers, after those of the
// static objects made before it.
struct ExitHandlerWitness {
    ~ExitHandlerWitness() { std::fputs("exit handlers ran\n", stderr); }
};

std::atomic<bool> never{false};

void keep_polling(Platform& platform) {
    for (;;) {
        platform.read_key();
    }
}

// Never calls into the layer, so nothing can stop it.
void keep_away(Platform&) {
    while (!never.load()) {
    }
}

enum class End { finish, finish_at_once };

[[noreturn]] void end_run(DesktopPlatform::GameMain game, End end, int exit_code) {
    static ExitHandlerWitness witness;
    DesktopPlatform* const platform = new DesktopPlatform();
    platform->start_game(std::move(game));
    if (end == End::finish) {
        platform->finish(exit_code);
    }
    platform->finish_at_once(exit_code);
}

// The static destructors must not run under a game thread that still runs;
// nor after an end from inside Xlib, where the libraries' exit handlers
// would use a lost connection.
TEST(EndingTest, ExitHandlersRunOnlyOnceTheGameThreadHasStopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_run(keep_polling, End::finish, 7), ::testing::ExitedWithCode(7),
                "^exit handlers ran\n$");
    EXPECT_EXIT(end_run(keep_away, End::finish, 7), ::testing::ExitedWithCode(7), "^$");
    EXPECT_EXIT(end_run(keep_polling, End::finish_at_once, 7), ::testing::ExitedWithCode(7), "^$");
}

}  // namespace
}  // namespace ledges::platform
