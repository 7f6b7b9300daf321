/*
 * Starts a private Xvfb with -displayfd, so the server picks a free display number and writes it
 * to a pipe. The constructor reads that number with a 15 s deadline. If the number does not
 * arrive, it kills and reaps the server. The destructor sends SIGTERM and waits for the server to
 * end.
 */
#include "tests/e2e/support/x_server.h"

#include "tests/e2e/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace ledges::testing {

namespace {

constexpr int kStartTimeoutMs = 15000;

// Xvfb writes the display number and a newline once it accepts clients.
std::string read_display_number(int fd) {
    std::string number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // Reads one byte at a time until a newline. Each poll gets only the time left, so all the
    // reads together stay within one deadline. For example, "3\n" yields "3".
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xvfb did not report a display within 15 s");
        }
        char byte = 0;
        // End of file means every write end is closed, that is, Xvfb exited without reporting.
        if (read(fd, &byte, 1) != 1) {
            throw std::runtime_error("Xvfb ended before it reported a display");
        }
        number += byte;
    }
    number.pop_back();
    return number;
}

}  // namespace

XvfbServer::XvfbServer(const std::vector<std::string>& extra_arguments, Reset reset) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    // Only the read end is close-on-exec. The write end must pass to Xvfb, whose argument names
    // its number.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    std::vector<std::string> texts = {
        "Xvfb",
        "-displayfd",
        std::to_string(fds[1]),
        "-screen",
        "0",
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
        "-nolisten",
        "tcp"};
    // -noreset unless the caller asked for a reset when the server is idle.
    if (reset == Reset::never) {
        texts.push_back("-noreset");
    }
    texts.insert(texts.end(), extra_arguments.begin(), extra_arguments.end());
    const int quiet_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    try {
        pid_ = spawn_tied(texts, environment_with({}), quiet_fd, quiet_fd);
    } catch (...) {
        close(quiet_fd);
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(quiet_fd);
    // Without this close, the read would never see end of file if Xvfb died.
    close(fds[1]);
    try {
        display_ = ":" + read_display_number(fds[0]);
    } catch (...) {
        close(fds[0]);
        // The destructor does not run when the constructor throws, so the server is killed and
        // reaped here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw;
    }
    close(fds[0]);
}

XvfbServer::~XvfbServer() {
    kill(pid_, SIGTERM);
    // Blocks until the server ends, with no timeout.
    waitpid(pid_, nullptr, 0);
}

}  // namespace ledges::testing
