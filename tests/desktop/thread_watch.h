#pragma once

#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "tests/support/wait_until.h"

// What the desktop layer's threads are doing, as the kernel sees them: the
// tests wait for a thread to get somewhere instead of for a fixed time, and
// measure a wait's processor time against a thread that spins beside it,
// so that a busy machine slows both alike.
namespace ledges::platform::watch {

using Clock = std::chrono::steady_clock;

// How long a test waits for the layer to get somewhere before it fails: far
// beyond what any machine needs, however busy.
inline constexpr std::chrono::seconds kPatience{60};

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = kPatience) {
    return ledges::testing::wait_until(condition, timeout);
}

inline pid_t this_thread_id() {
    return gettid();
}

// The line of /proc about one thread of this process, past its name (which
// may hold spaces and parentheses).
inline std::string thread_stat(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(file, line);
    const std::size_t name_end = line.rfind(')');
    return name_end == std::string::npos ? std::string() : line.substr(name_end + 2);
}

// Blocked in the kernel, as a wait on a condition variable is; a thread that
// polls is always running or ready to run.
inline bool thread_sleeps(pid_t thread) {
    const std::string stat = thread_stat(thread);
    return !stat.empty() && stat.front() == 'S';
}

// How often the thread gave up the processor to wait: once for every sleep.
inline long voluntary_switches(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

inline std::set<pid_t> thread_ids() {
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return ids;
}

// The one thread that start() makes; 0 when it makes none or several.
template <typename Start>
pid_t new_thread_of(Start start) {
    // A runtime may start a thread of its own beside a program's first one,
    // as ThreadSanitizer does; one made first leaves only start()'s to find.
    std::thread([] {}).join();
    const std::set<pid_t> before = thread_ids();
    start();
    pid_t found = 0;
    for (const pid_t id : thread_ids()) {
        if (before.count(id) == 0) {
            if (found != 0) {
                return 0;
            }
            found = id;
        }
    }
    return found;
}

inline double cpu_seconds(pthread_t thread) {
    clockid_t clock = 0;
    timespec time{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return -1.0;
    }
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

struct CpuShare {
    double watched = 0.0;  // processor seconds of the watched thread
    double spinner = 0.0;  // and of the spinning thread, over the same time
};

// Runs a thread that polls without ever blocking, as a wait that spins
// would, until it has had a tenth of a second of processor time, and gives
// what the watched thread had meanwhile.
inline CpuShare cpu_beside_a_spinner(pthread_t watched) {
    constexpr double kSpinnerSeconds = 0.1;
    std::atomic<bool> done{false};
    const double watched_before = cpu_seconds(watched);
    std::thread spinner([&] {
        while (!done.load(std::memory_order_relaxed)) {
            std::this_thread::yield();
        }
    });
    const double spinner_before = cpu_seconds(spinner.native_handle());
    eventually(
        [&] { return cpu_seconds(spinner.native_handle()) - spinner_before >= kSpinnerSeconds; });
    CpuShare share;
    share.watched = cpu_seconds(watched) - watched_before;
    share.spinner = cpu_seconds(spinner.native_handle()) - spinner_before;
    done = true;
    spinner.join();
    return share;
}

}  // namespace ledges::platform::watch
