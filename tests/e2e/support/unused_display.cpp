#include "tests/e2e/support/unused_display.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ledges::testing {

namespace {

// Far above the numbers that servers started with -displayfd take, which
// count up from 0.
constexpr int kFirstNumber = 500;
constexpr int kNumbersTried = 500;

std::string lock_path_of(int number) {
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

std::string socket_path_of(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

// A server listens on the socket file and, on Linux, on the same name in the
// abstract namespace.
bool a_server_answers(int number) {
    const std::string path = socket_path_of(number);
    if (access(path.c_str(), F_OK) == 0) {
        return true;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return answered;
}

// The lock appears whole or not at all, as a server makes it: written under
// another name, then linked into place, which fails when the name is taken.
// A server that finds a lock naming a live process leaves the number alone.
bool take_lock(const std::string& lock_path) {
    char staging[] = "/tmp/.ledges-display-lock-XXXXXX";
    const int fd = mkstemp(staging);
    if (fd < 0) {
        return false;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    const bool written =
        write(fd, text, static_cast<std::size_t>(length)) == length && fchmod(fd, 0444) == 0;
    close(fd);
    const bool linked = written && link(staging, lock_path.c_str()) == 0;
    unlink(staging);
    return linked;
}

}  // namespace

UnusedDisplay::UnusedDisplay() {
    for (int number = kFirstNumber; number < kFirstNumber + kNumbersTried; ++number) {
        const std::string lock_path = lock_path_of(number);
        if (!take_lock(lock_path)) {
            continue;
        }
        if (a_server_answers(number)) {
            unlink(lock_path.c_str());
            continue;
        }
        lock_path_ = lock_path;
        display_ = ":" + std::to_string(number);
        return;
    }
    throw std::runtime_error("no unused X display number from :" + std::to_string(kFirstNumber));
}

UnusedDisplay::~UnusedDisplay() {
    unlink(lock_path_.c_str());
}

}  // namespace ledges::testing
