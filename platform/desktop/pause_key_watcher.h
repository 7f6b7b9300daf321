#pragma once

#include <functional>

using Display = struct _XDisplay;

namespace ledges::platform {

// The window library has no code for the Pause key, so the layer takes it on
// an X connection of its own: a passive grab of Pause on the game's window
// that freezes the keyboard when the grab takes the press. The keys typed
// after Pause wait in the X server until the press has been handled, and the
// press is handled only once the window's own connection has handed on every
// key typed before it; so a freeze falls between the keys before and after
// it, in the order typed. The press then goes on to the window, whose library
// gives nothing for it.
//
// The window library does not notice its window destroyed by another
// client, and would go on drawing into nothing; this connection watches the
// window's structure and tells.
//
// The connection is opened before the window library connects and stays open
// to the end, so the program is never without a client of the X server while
// it starts: a server that resets when its last client leaves would drop the
// window library's connection.
//
// All calls on one thread, the display thread.
class PauseKeyWatcher {
  public:
    PauseKeyWatcher() = default;
    ~PauseKeyWatcher();
    PauseKeyWatcher(const PauseKeyWatcher&) = delete;
    PauseKeyWatcher& operator=(const PauseKeyWatcher&) = delete;

    // Connects to the display that DISPLAY names; false when it cannot.
    bool open();
    Display* display() const { return display_; }

    // Grabs Pause on the window, whose events come on window_display, and
    // watches the window.
    void watch(Display* window_display, unsigned long window);
    unsigned long window() const { return window_; }

    // Calls on_pause for a press of Pause that every earlier key has passed.
    // A press held down gives one call, as the key repeats; a press after the
    // focus has left the window is a new one, as the release may have gone
    // elsewhere. Ctrl+Pause is Break and gives none.
    void poll(const std::function<void()>& on_pause);

    // Whether the events taken so far tell that the window has been destroyed.
    bool window_destroyed() const { return window_destroyed_; }
    // The same after a round trip to the server, so that a destruction made
    // before now is known: safe while the window library's connection is
    // inside its error handler.
    bool window_destroyed_by_now();

    // A refusal of this connection's requests that leaves the game going:
    // another client grabbed Pause on the window first, and keeps it.
    static bool pause_taken_by_another_client(int error_code, int request_code);

    // Forgets the window and the keys; safe to call again.
    void close();

  private:
    void grab_pause_keys();
    void take_events();
    bool window_has_keys_waiting();
    void let_keyboard_go();

    Display* display_ = nullptr;
    Display* window_display_ = nullptr;
    unsigned long window_ = 0;
    bool window_destroyed_ = false;
    bool press_waiting_ = false;  // the keyboard stands frozen on it
    bool waiting_press_counts_ = false;
    unsigned held_keycode_ = 0;  // a Pause key down, whose repeats give nothing
};

}  // namespace ledges::platform
