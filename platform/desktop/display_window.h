#pragma once

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>

#include "platform/desktop/key_input.h"
#include "platform/desktop/pause_key_watcher.h"

namespace ledges::platform {

class DesktopPlatform;

// Mesa's software renderer shares out each frame among worker threads, which
// for one 640x350 quad cost more processor time than they save. This makes it
// draw on the thread that calls OpenGL, unless LP_NUM_THREADS is set, even to
// nothing: a value the user gave, empty included, stays as it is. The driver
// reads the variable when it loads, so this has to come before the first
// window; and since setenv is unsafe while other threads read the
// environment, before any thread starts.
void render_on_calling_thread_by_default();

// The one window: freeglut's event loop on the display thread. It turns key
// presses into queue entries and about 60 times a second shows the newest
// finished frame, a texture on a quad, with the window sized to the frame.
class DisplayWindow {
  public:
    static constexpr int kStartWidth = 640;
    static constexpr int kStartHeight = 400;

    explicit DisplayWindow(DesktopPlatform& platform);
    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;

    // Opens the window titled "ledges" and runs the event loop on this thread
    // until Alt+F4, the window's close, its destruction by another client or
    // an end the platform was asked for; returns the exit code of the run.
    // When no window can be made, the X connection is lost, the X server
    // refuses a request or a step of the window fails, it says why on one
    // line and ends the program through the platform with exit code 1.
    int run();

    // Frames put on the screen so far.
    std::uint64_t frames_shown() const { return frames_shown_.load(std::memory_order_acquire); }

  private:
    static void on_display();
    static void on_reshape(int width, int height);
    static void on_keyboard(unsigned char character, int x, int y);
    static void on_special(int key, int x, int y);
    static void on_timer(int value);
    [[noreturn]] static void on_error(const char* format, va_list arguments);
    // Xlib's handlers for refused requests and a lost connection.
    struct XFailures;
    friend struct XFailures;
    template <typename Step>
    static void guarded(Step step) noexcept;

    [[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void fail_at_once(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void open_window();
    void set_up_drawing();
    void show_frame();
    void clear_where_no_frame_covers();
    void tick();
    void handle(const KeyAction& action);
    void toggle_full_screen();
    void leave(int exit_code);

    DesktopPlatform& platform_;
    PauseKeyWatcher pause_key_;
    unsigned texture_ = 0;
    int width_ = kStartWidth;
    int height_ = kStartHeight;
    bool window_open_ = false;
    bool full_screen_ = false;
    int buffers_to_clear_ = 2;
    std::uint64_t uploaded_frame_ = 0;
    int exit_code_ = 0;
    std::chrono::steady_clock::time_point next_tick_;
    std::atomic<std::uint64_t> frames_shown_{0};
};

}  // namespace ledges::platform
