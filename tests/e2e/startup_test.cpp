/*
 * Starts the program in environments where it cannot run and checks the exit code it ends with and
 * the exact text on standard error. Sound is tried before the display, so a missing audio driver
 * yields code 111 even with no display. A server started without GLX must end with code 1 and a
 * single line naming the window failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/e2e/running_program.h"
#include "tests/e2e/support/unused_display.h"

namespace ledges::testing {
namespace {

struct StartupCase {
    const char* name;
    EnvironmentChanges environment;
    int exit_code;
    std::string message;  // the one line on standard error
};

const char* const kNoAudioDevice =
    "ledges: cannot open the default audio device (to play without sound, run with "
    "ALSOFT_DRIVERS=null)\n";

// Audio comes first, so without sound and without a display the audio's
// code wins.
TEST(StartupTest, FailuresSayWhyOnOneLineAndEndWithTheirCode) {
    // Used as a DISPLAY value that names no running server.
    const UnusedDisplay nowhere;
    const StartupCase cases[] = {
        {"no audio device",
         {{"ALSOFT_DRIVERS", "no-such-driver"}, {"DISPLAY", nowhere.display()}},
         111,
         kNoAudioDevice},
        {"no audio device and no display",
         {{"ALSOFT_DRIVERS", "no-such-driver"}, {"DISPLAY", std::nullopt}},
         111,
         kNoAudioDevice},
        {"DISPLAY unset",
         {{"ALSOFT_DRIVERS", "null"}, {"DISPLAY", std::nullopt}},
         1,
         "ledges: no X display: DISPLAY is not set\n"},
        {"DISPLAY names no server",
         {{"ALSOFT_DRIVERS", "null"}, {"DISPLAY", nowhere.display()}},
         1,
         "ledges: cannot open the X display \"" + nowhere.display() + "\"\n"},
    };
    for (const StartupCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The program gets no arguments. A nullopt value leaves the variable unset, as the
        // "DISPLAY unset" case relies on.
        ChildProcess program(LEDGES_PROGRAM, {}, test.environment);
        const std::optional<int> code = program.wait_for_exit(kGamePatience);
        ASSERT_TRUE(code) << "still running after " << kGamePatience.count() << " s";
        EXPECT_EQ(*code, test.exit_code);
        EXPECT_EQ(program.standard_error(), test.message);
    }
}

// A display without OpenGL offers no double-buffered RGBA mode at all.
TEST(StartupTest, DisplayWithoutOpenGlEndsWithOne) {
    // Xvfb's -extension option with GLX turns that extension off for this server.
    XvfbServer server({"-extension", "GLX"});
    ChildProcess program(LEDGES_PROGRAM, {},
                         {{"ALSOFT_DRIVERS", "null"}, {"DISPLAY", server.display()}});
    const std::optional<int> code = program.wait_for_exit(kGamePatience);
    ASSERT_TRUE(code) << "still running after " << kGamePatience.count() << " s";
    EXPECT_EQ(*code, 1);
    const std::string error = program.standard_error();
    // rfind at position 0 returns 0 only when the error starts with this prefix; the reason after
    // it is left unchecked.
    EXPECT_EQ(error.rfind("ledges: cannot create the window: ", 0), 0u) << error;
    // The only newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
}

}  // namespace
}  // namespace ledges::testing
