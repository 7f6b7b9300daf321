#include "platform/desktop/desktop_platform.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/desktop/startup_error.h"
#include "platform/music.h"
#include "platform/palette.h"

namespace ledges::platform {

namespace {

// Thrown out of the layer's calls on the game thread once the run ends, so
// the game's stack unwinds and the thread can be joined.
struct GameStopped {};

constexpr std::chrono::milliseconds kGameStopWait{500};
constexpr long kHousekeepingPeriodNs = 16'000'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;

timespec advanced(timespec time, long nanoseconds) {
    time.tv_nsec += nanoseconds;
    while (time.tv_nsec >= kNanosecondsPerSecond) {
        time.tv_nsec -= kNanosecondsPerSecond;
        ++time.tv_sec;
    }
    return time;
}

bool earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

DesktopPlatform::DesktopPlatform() = default;

DesktopPlatform::~DesktopPlatform() {
    stop();
}

void DesktopPlatform::open_audio() {
    audio_.open();
}

void DesktopPlatform::start_clock() {
    clock_ = LocalClock();
}

void DesktopPlatform::start_game(GameMain game_main) {
    if (game_thread_.joinable()) {
        return;
    }
    game_thread_ = std::thread([this, game_main = std::move(game_main)] { run_game(game_main); });
}

void DesktopPlatform::start_housekeeping() {
    if (housekeeping_thread_.joinable()) {
        return;
    }
    housekeeping_thread_ = std::thread([this] { housekeeping_loop(); });
}

// The game ends through end_program, which never comes back; a game that
// returns has nothing left to show, and one that throws is a critical error.
void DesktopPlatform::run_game(const GameMain& game_main) {
    try {
        game_main(*this);
        request_end(0);
    } catch (const GameStopped&) {
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ledges: critical error: %s\n", error.what());
        request_end(kExitCriticalError);
    } catch (...) {
        std::fprintf(stderr, "ledges: critical error in the game\n");
        request_end(kExitCriticalError);
    }
    {
        const std::lock_guard lock(key_mutex_);
        game_done_ = true;
    }
    key_signal_.notify_all();
}

bool DesktopPlatform::stop() {
    if (!stop_game_thread()) {
        game_thread_left_ = true;
    }
    housekeeping_stop_.store(true, std::memory_order_release);
    if (housekeeping_thread_.joinable()) {
        housekeeping_thread_.join();
    }
    audio_.close();
    return !game_thread_left_;
}

void DesktopPlatform::finish(int exit_code) {
    end_process(exit_code, Exit::through_exit_handlers);
}

void DesktopPlatform::finish_at_once(int exit_code) {
    end_process(exit_code, Exit::at_once);
}

// An end asked for while one is under way comes from the first end's own
// steps (an exit handler that fails, say): that end has done what it could.
void DesktopPlatform::end_process(int exit_code, Exit exit) {
    if (ending_.exchange(true)) {
        std::fflush(nullptr);
        _exit(exit_code);
    }
    const bool game_stopped = stop();
    std::fflush(nullptr);
    if (exit == Exit::through_exit_handlers && game_stopped) {
        std::exit(exit_code);
    }
    _exit(exit_code);
}

// The game calls into the layer thousands of times a frame, so it reaches a
// stopping point at once; one that does not is left behind rather than
// holding up the end of the run.
bool DesktopPlatform::stop_game_thread() {
    {
        const std::lock_guard lock(key_mutex_);
        stopping_ = true;
        hold_.store(true, std::memory_order_release);
    }
    key_signal_.notify_all();
    if (!game_thread_.joinable()) {
        return true;
    }
    std::unique_lock lock(key_mutex_);
    const bool done = key_signal_.wait_for(lock, kGameStopWait, [this] { return game_done_; });
    lock.unlock();
    if (done) {
        game_thread_.join();
    } else {
        game_thread_.detach();
    }
    return done;
}

void DesktopPlatform::request_end(int exit_code) {
    int none = -1;
    end_code_.compare_exchange_strong(none, exit_code, std::memory_order_acq_rel);
}

std::optional<int> DesktopPlatform::end_requested() const {
    const int code = end_code_.load(std::memory_order_acquire);
    if (code < 0) {
        return std::nullopt;
    }
    return code;
}

void DesktopPlatform::deliver_key(std::string_view entry) {
    {
        const std::lock_guard lock(key_mutex_);
        if (frozen_) {
            frozen_ = false;
            hold_.store(stopping_, std::memory_order_release);
        } else if (keys_.push(entry)) {
            keys_queued_.fetch_add(1, std::memory_order_acq_rel);
        } else {
            keys_dropped_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    key_signal_.notify_all();
}

void DesktopPlatform::freeze_key() {
    {
        const std::lock_guard lock(key_mutex_);
        frozen_ = !frozen_;
        hold_.store(frozen_ || stopping_, std::memory_order_release);
    }
    key_signal_.notify_all();
}

void DesktopPlatform::set_screen_mode(int mode) {
    CorePlatform::set_screen_mode(mode);
    graphics_mode_.store(true, std::memory_order_release);
}

KeyCode DesktopPlatform::read_key() {
    std::this_thread::yield();
    if (hold_.load(std::memory_order_acquire)) {
        wait_while_held();
    }
    return keys_.pop();
}

void DesktopPlatform::wait_while_held() {
    std::unique_lock lock(key_mutex_);
    key_signal_.wait(lock, [this] { return !frozen_ || stopping_; });
    if (stopping_) {
        throw GameStopped{};
    }
}

double DesktopPlatform::seconds_since_midnight() {
    return clock_.seconds_since_midnight();
}

// The stream plays on after the return, so the end of a tune sounds while
// the game goes on.
void DesktopPlatform::play_music(std::string_view notes) {
    const Tune tune = render_tune(notes);
    audio_.append(tune.samples);
    std::unique_lock lock(key_mutex_);
    const std::chrono::duration<double> wait(tune.wait_seconds);
    if (key_signal_.wait_for(lock, wait, [this] { return stopping_; })) {
        throw GameStopped{};
    }
}

// Only a key pressed after the prompt is written ends the run; the display
// thread then ends the process, and this thread waits to be stopped.
void DesktopPlatform::do_end_program() {
    write_end_prompt();

    std::unique_lock lock(key_mutex_);
    key_signal_.wait(lock, [this] { return stopping_ || !keys_.empty(); });
    if (!stopping_) {
        request_end(0);
        key_signal_.wait(lock, [this] { return stopping_; });
    }
    throw GameStopped{};
}

void DesktopPlatform::housekeeping_loop() {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned pass = 1; !housekeeping_stop_.load(std::memory_order_acquire); ++pass) {
        audio_.feed();
        if (pass % 2 == 0) {
            build_frame();
        }
        // A pass that ran late starts the beat anew instead of rushing after it.
        next = advanced(next, kHousekeepingPeriodNs);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (earlier(next, now)) {
            next = now;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
}

// Only the copy runs under the page lock; the game may have drawn half a
// frame by then, which the picture is allowed to show.
void DesktopPlatform::build_frame() {
    if (!graphics_mode_.load(std::memory_order_acquire)) {
        return;
    }
    {
        const std::lock_guard lock(page_mutex_);
        std::memcpy(staging_.data(), page_.data(), Page::kPixelCount);
    }
    page_to_rgba(staging_, frames_.begin_frame());
    frames_.publish();
}

}  // namespace ledges::platform
