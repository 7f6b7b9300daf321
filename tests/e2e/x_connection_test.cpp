#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/x_client.h"
#include "tests/e2e/support/x_server.h"
#include "tests/support/wait_until.h"

namespace ledges::testing {
namespace {

using namespace std::chrono_literals;

// Far beyond what a start or an end takes, even under a sanitizer on a busy
// machine: they only bound a failure.
constexpr auto kDeadline = 60s;

// The sockets a process holds: an X server's listening ones and one for each
// client, from the first byte of its connection on.
int sockets_of(pid_t process) {
    int count = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(entry, unreadable);
        count += !unreadable && target.string().rfind("socket:", 0) == 0;
    }
    return count;
}

// The program's window; 0 once the program has ended, or after the deadline.
unsigned long window_of(ChildProcess& program, XClient& client) {
    unsigned long window = 0;
    wait_until(
        [&] {
            window = client.wait_for_window("ledges", 0ms);
            return window != 0 || !program.running();
        },
        kDeadline);
    return window;
}

EnvironmentChanges program_environment(const XvfbServer& server) {
    return {{"DISPLAY", server.display()}, {"ALSOFT_DRIVERS", "null"}};
}

// A server started without -noreset resets when its last client leaves,
// and a connection that it took just before drops with the reset. Each
// start comes to the server alone, with no client of the test's own (which
// would keep the server from resetting), once it has let go of the last
// start's clients; the test connects only after the program has.
TEST(XConnectionTest, StartsTwentyTimesOnAServerThatResetsWhenIdle) {
    XvfbServer server({}, XvfbServer::Reset::when_idle);
    const int listening = sockets_of(server.pid());
    const auto clients = [&] { return sockets_of(server.pid()) - listening; };
    for (int start = 1; start <= 20; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_TRUE(wait_until([&] { return clients() <= 0; }, kDeadline))
            << "the server kept a client of the last start";
        ChildProcess program(LEDGES_PROGRAM, {}, program_environment(server));
        ASSERT_TRUE(wait_until([&] { return clients() > 0 || !program.running(); }, kDeadline));
        ASSERT_TRUE(program.running()) << program.standard_error();

        XClient client(server.display());
        const unsigned long window = window_of(program, client);
        ASSERT_NE(window, 0u) << program.standard_error();
        client.request_close(window);
        const std::optional<int> code = program.wait_for_exit(kDeadline);
        ASSERT_TRUE(code) << "still running after the close request";
        EXPECT_EQ(*code, 0);
        EXPECT_EQ(program.standard_error(), "");
    }
}

struct LossCase {
    const char* name;
    std::function<void(XvfbServer& server, unsigned long window)> lose;
};

// The program stops its threads and closes the audio device before it ends,
// and says so in one line of its own: nothing from Xlib or the window
// library. Killing the window's client ends only the window library's
// connection, not the program's other one.
TEST(XConnectionTest, ALostConnectionEndsWithOneAndOneLine) {
    const LossCase cases[] = {
        {"the server is killed",
         [](XvfbServer& server, unsigned long) { kill(server.pid(), SIGKILL); }},
        {"the server ends", [](XvfbServer& server, unsigned long) { kill(server.pid(), SIGTERM); }},
        {"the window's client is killed",
         [](XvfbServer& server, unsigned long window) {
             ASSERT_EQ(run_program("xdotool", {"windowkill", std::to_string(window)},
                                   {{"DISPLAY", server.display()}}),
                       0);
         }},
    };
    for (const LossCase& test : cases) {
        SCOPED_TRACE(test.name);
        XvfbServer server;
        ChildProcess program(LEDGES_PROGRAM, {}, program_environment(server));
        unsigned long window = 0;
        {
            // Closed before the server goes: Xlib would end this process on
            // a lost connection.
            XClient client(server.display());
            window = window_of(program, client);
        }
        ASSERT_NE(window, 0u) << program.standard_error();

        test.lose(server, window);
        const std::optional<int> code = program.wait_for_exit(kDeadline);
        ASSERT_TRUE(code) << "still running after the connection was lost";
        EXPECT_EQ(*code, 1);
        EXPECT_EQ(program.standard_error(),
                  "ledges: lost the connection to the X display \"" + server.display() + "\"\n");
    }
}

}  // namespace
}  // namespace ledges::testing
