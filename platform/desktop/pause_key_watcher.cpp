#include "platform/desktop/pause_key_watcher.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace ledges::platform {

namespace {

Bool count_key_press(Display*, XEvent* event, XPointer count) {
    if (event->type == KeyPress) {
        ++*reinterpret_cast<int*>(count);
    }
    return False;
}

bool is_pause(XKeyEvent& press) {
    char text[8];
    KeySym key = NoSymbol;
    XLookupString(&press, text, sizeof text, &key, nullptr);
    return key == XK_Pause;
}

// The focus moving to another window, as opposed to the grab of a press
// taking it for a moment.
bool focus_left(const XFocusChangeEvent& change) {
    return change.mode == NotifyNormal || change.mode == NotifyWhileGrabbed;
}

}  // namespace

PauseKeyWatcher::~PauseKeyWatcher() {
    close();
}

bool PauseKeyWatcher::open() {
    display_ = XOpenDisplay(nullptr);
    return display_ != nullptr;
}

// Releases are selected to tell a new press from the key's repeats, which
// with detectable repeat come without releases of their own; focus changes
// because a release typed over another window goes there.
void PauseKeyWatcher::watch(Display* window_display, unsigned long window) {
    window_display_ = window_display;
    window_ = window;
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    XSelectInput(display_, window_, KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    grab_pause_keys();
    XFlush(display_);
}

void PauseKeyWatcher::poll(const std::function<void()>& on_pause) {
    if (window_ == 0) {
        return;
    }
    take_events();
    // A grab ends with its window.
    if (window_destroyed_ || !press_waiting_ || window_has_keys_waiting()) {
        return;
    }
    if (waiting_press_counts_) {
        on_pause();
    }
    let_keyboard_go();
}

bool PauseKeyWatcher::window_destroyed_by_now() {
    if (window_ != 0 && !window_destroyed_) {
        XSync(display_, False);
        take_events();
    }
    return window_destroyed_;
}

bool PauseKeyWatcher::pause_taken_by_another_client(int error_code, int request_code) {
    return error_code == BadAccess && request_code == X_GrabKey;
}

void PauseKeyWatcher::close() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    window_display_ = nullptr;
    window_ = 0;
    window_destroyed_ = false;
    press_waiting_ = false;
    held_keycode_ = 0;
}

// Any modifier: Ctrl+Pause is grabbed too, so that the keys after it keep
// their order as well.
void PauseKeyWatcher::grab_pause_keys() {
    XUngrabKey(display_, AnyKey, AnyModifier, window_);
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display_, &first, &last);
    int per_keycode = 0;
    KeySym* map =
        XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &per_keycode);
    if (map == nullptr) {
        return;
    }
    for (int keycode = first; keycode <= last; ++keycode) {
        const KeySym* keys = map + (keycode - first) * per_keycode;
        for (int level = 0; level < per_keycode; ++level) {
            if (keys[level] == XK_Pause) {
                XGrabKey(display_, keycode, AnyModifier, window_, False, GrabModeAsync,
                         GrabModeSync);
                break;
            }
        }
    }
    XFree(map);
}

// Only the grab delivers presses here, and the keyboard stays frozen after
// one, so at most one press waits. The keys are grabbed anew only after
// every event that waits has been taken, so never on a window whose
// destruction is among them.
void PauseKeyWatcher::take_events() {
    bool mapping_changed = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case KeyPress: {
                const bool repeat = event.xkey.keycode == held_keycode_;
                held_keycode_ = event.xkey.keycode;
                press_waiting_ = true;
                waiting_press_counts_ = !repeat && is_pause(event.xkey);
                break;
            }
            case KeyRelease:
                if (event.xkey.keycode == held_keycode_) {
                    held_keycode_ = 0;
                }
                break;
            case FocusOut:
                if (focus_left(event.xfocus)) {
                    held_keycode_ = 0;
                }
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) {
                    window_destroyed_ = true;
                }
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&event.xmapping);
                mapping_changed = mapping_changed || event.xmapping.request == MappingKeyboard;
                break;
            default:
                break;
        }
    }
    if (mapping_changed && !window_destroyed_) {
        grab_pause_keys();
    }
}

// The keys typed before Pause went to the window's connection before the
// grab took the press; the round trip makes sure that they have all arrived
// there, and none of them may still wait to be handed on.
bool PauseKeyWatcher::window_has_keys_waiting() {
    XSync(window_display_, False);
    int presses = 0;
    XEvent unused;
    XCheckIfEvent(window_display_, &unused, count_key_press, reinterpret_cast<XPointer>(&presses));
    return presses > 0;
}

// The press goes on to the window as if no grab had been there, and the
// keys held back behind it follow.
void PauseKeyWatcher::let_keyboard_go() {
    XAllowEvents(display_, ReplayKeyboard, CurrentTime);
    XFlush(display_);
    press_waiting_ = false;
}

}  // namespace ledges::platform
