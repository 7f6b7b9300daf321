#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/core_platform.h"
#include "platform/desktop/audio_output.h"
#include "platform/desktop/frame_exchange.h"
#include "platform/desktop/local_clock.h"
#include "platform/page.h"

namespace ledges::platform {

// The platform of the desktop program. The game thread draws on the page,
// polls keys and plays tunes; the housekeeping thread feeds the audio stream
// and copies the page into frames; the display thread (the window) hands in
// key presses and shows the frames. Every byte two of them share is reached
// under a lock or through an atomic.
class DesktopPlatform final : public CorePlatform {
  public:
    using GameMain = std::function<void(Platform&)>;

    DesktopPlatform();
    // Stops whatever still runs. The program never destroys its platform: it
    // ends through finish().
    ~DesktopPlatform() override;
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Start-up steps, in the order the program takes them. open_audio throws
    // StartupError.
    void open_audio();
    void start_clock();
    void start_game(GameMain game_main);
    void start_housekeeping();

    // Stops the game thread at its next call into the layer, then the
    // housekeeping thread, and closes the audio device. Safe to call again.
    // False when the game thread did not stop within its wait and was left
    // running.
    bool stop();
    // stop(), flushes every output stream and ends the process with
    // exit_code; through _exit when the game thread did not stop, so that no
    // static destructor runs under it.
    [[noreturn]] void finish(int exit_code);
    // The same, always through _exit: for an end from inside Xlib, where the
    // exit handlers of the window and OpenGL libraries would use a connection
    // that is gone or locked.
    [[noreturn]] void finish_at_once(int exit_code);

    // Any thread: asks the display thread to end the run; the first request
    // sets the exit code.
    void request_end(int exit_code);
    std::optional<int> end_requested() const;

    // Display thread: one key press for the queue. While the game is frozen
    // the key only thaws it and is swallowed.
    void deliver_key(std::string_view entry);
    // Display thread: Ctrl+NumLock freezes the game, or thaws it as any key does.
    void freeze_key();

    FrameExchange& frames() { return frames_; }
    AudioOutput& audio() { return audio_; }

    // Key presses the queue took, and those it dropped because 15 waited.
    std::uint64_t keys_queued() const { return keys_queued_.load(std::memory_order_acquire); }
    std::uint64_t keys_dropped() const { return keys_dropped_.load(std::memory_order_acquire); }

    void set_screen_mode(int mode) override;
    // Waits, without spinning, while the game is frozen.
    KeyCode read_key() override;
    double seconds_since_midnight() override;
    void play_music(std::string_view notes) override;

  protected:
    void do_end_program() override;
    void lock_page() override { page_mutex_.lock(); }
    void unlock_page() override { page_mutex_.unlock(); }

  private:
    enum class Exit { through_exit_handlers, at_once };

    void run_game(const GameMain& game_main);
    [[noreturn]] void end_process(int exit_code, Exit exit);
    // False when the game thread still runs after its wait.
    bool stop_game_thread();
    void wait_while_held();
    void housekeeping_loop();
    void build_frame();

    std::mutex page_mutex_;
    Page staging_;  // the housekeeping thread's own copy of the page
    std::atomic<bool> graphics_mode_{false};
    FrameExchange frames_;
    AudioOutput audio_;
    LocalClock clock_;

    std::mutex key_mutex_;
    std::condition_variable key_signal_;
    bool frozen_ = false;     // under key_mutex_
    bool stopping_ = false;   // under key_mutex_
    bool game_done_ = false;  // under key_mutex_
    // frozen_ || stopping_, read without the lock on every poll.
    std::atomic<bool> hold_{false};
    std::atomic<std::uint64_t> keys_queued_{0};
    std::atomic<std::uint64_t> keys_dropped_{0};
    std::atomic<int> end_code_{-1};

    std::thread game_thread_;
    bool game_thread_left_ = false;  // detached while it still ran
    std::atomic<bool> ending_{false};
    std::atomic<bool> housekeeping_stop_{false};
    std::thread housekeeping_thread_;
};

}  // namespace ledges::platform
