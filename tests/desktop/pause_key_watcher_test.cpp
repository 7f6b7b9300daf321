#include "platform/desktop/pause_key_watcher.h"

// Google Test first: Xlib defines names such as None and Bool as macros.
#include <gtest/gtest.h>
//
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/desktop/thread_watch.h"
#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/key_repeat.h"
#include "tests/e2e/support/x_client.h"
#include "tests/e2e/support/x_server.h"

namespace ledges::platform {
namespace {

using testing::XClient;
using testing::XvfbServer;
using watch::eventually;
using Keys = std::vector<std::string>;

Bool count_key_press(Display*, XEvent* event, XPointer count) {
    if (event->type == KeyPress) {
        ++*reinterpret_cast<int*>(count);
    }
    return False;
}

// Key presses that have reached a connection and wait there to be taken,
// left where they are.
int presses_waiting(Display* display) {
    int presses = 0;
    XEvent unused;
    XCheckIfEvent(display, &unused, count_key_press, reinterpret_cast<XPointer>(&presses));
    return presses;
}

// The watcher on an X server of the test's own, with a connection of the
// test's in the window library's place: it owns the window and another one,
// and hands on the keys that reach it only when the test says. Keys repeat
// only where a test lets them.
class PauseKeyWatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("DISPLAY", server_.display().c_str(), 1);
        library_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(library_, nullptr);
        XAutoRepeatOff(library_);
        window_ = open_window();
        other_window_ = open_window();
        client_.focus(window_);
    }

    void TearDown() override {
        watcher_.close();
        if (library_ != nullptr) {
            XCloseDisplay(library_);
        }
    }

    unsigned long open_window() {
        const Window window =
            XCreateSimpleWindow(library_, DefaultRootWindow(library_), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(library_, window, KeyPressMask | KeyReleaseMask);
        XMapWindow(library_, window);
        XSync(library_, False);
        return window;
    }

    void watch() {
        ASSERT_TRUE(watcher_.open());
        watcher_.watch(library_, window_);
    }

    void xdotool(const Keys& arguments) {
        ASSERT_EQ(testing::run_program("xdotool", arguments, {{"DISPLAY", server_.display()}}), 0);
    }

    // Waits until the grab has taken a press, which stands waiting on the
    // watcher's connection with the keyboard frozen on it.
    bool grab_took_a_press() {
        return eventually([&] { return presses_waiting(watcher_.display()) > 0; });
    }

    // The presses the window library takes off its connection, by the names
    // of their keys.
    Keys hand_on_keys() {
        XSync(library_, False);
        Keys keys;
        while (XPending(library_) > 0) {
            XEvent event;
            XNextEvent(library_, &event);
            if (event.type == KeyPress) {
                keys.emplace_back(XKeysymToString(XLookupKeysym(&event.xkey, 0)));
            }
        }
        return keys;
    }

    // Hands on keys until as many as expected have come.
    Keys hand_on_keys(std::size_t count) {
        Keys keys;
        eventually([&] {
            const Keys more = hand_on_keys();
            keys.insert(keys.end(), more.begin(), more.end());
            return keys.size() >= count;
        });
        return keys;
    }

    XvfbServer server_;
    XClient client_{server_.display()};
    Display* library_ = nullptr;
    unsigned long window_ = 0;
    unsigned long other_window_ = 0;
    PauseKeyWatcher watcher_;
    int pauses_ = 0;
};

// The keys typed before Pause have reached the window's connection, unread,
// when the grab takes the press: the freeze waits until the window library
// has handed them on, and the key typed after Pause waits behind it.
TEST_F(PauseKeyWatcherTest, KeysStillWaitingOnTheWindowsConnectionKeepTheirPlaceBeforeTheFreeze) {
    watch();
    client_.send_keys({"6", "6", "Pause", "4"});
    ASSERT_TRUE(grab_took_a_press());

    watcher_.poll([&] { ++pauses_; });
    ASSERT_EQ(pauses_, 0) << "Pause was taken ahead of the keys typed before it";
    EXPECT_EQ(hand_on_keys(), (Keys{"6", "6"}));

    watcher_.poll([&] { ++pauses_; });
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(hand_on_keys(2), (Keys{"Pause", "4"}));
}

enum class Act { press, repeat, release, tap, tap_with_ctrl, focus_elsewhere, focus_back };

struct PressCase {
    const char* name;
    std::vector<Act> acts;
    int pauses;
};

// A key held down repeats once after the delay, and then not for a minute.
void repeat_once_when_held(Display* display, const std::string& name, bool on) {
    if (on) {
        testing::set_key_repeat(name, std::chrono::milliseconds(100), std::chrono::seconds(60));
        XAutoRepeatOn(display);
    } else {
        XAutoRepeatOff(display);
    }
    XSync(display, False);
}

// A press that the grab takes is handled once the window has handed on what
// came before it, as the window library does between two polls.
TEST_F(PauseKeyWatcherTest, APressIsNewAfterAReleaseOrALeftFocusAndNotWhenItRepeats) {
    const PressCase cases[] = {
        {"held down as it repeats", {Act::press, Act::repeat, Act::release}, 1},
        {"pressed twice", {Act::tap, Act::tap}, 2},
        {"released over another window, pressed again once the focus is back",
         {Act::press, Act::focus_elsewhere, Act::release, Act::focus_back, Act::tap},
         2},
        {"with Ctrl, as Break", {Act::tap_with_ctrl}, 0},
    };
    for (const PressCase& test : cases) {
        SCOPED_TRACE(test.name);
        const bool repeats =
            std::find(test.acts.begin(), test.acts.end(), Act::repeat) != test.acts.end();
        repeat_once_when_held(library_, server_.display(), repeats);
        watch();
        pauses_ = 0;
        for (const Act act : test.acts) {
            switch (act) {
                case Act::press:
                    xdotool({"keydown", "Pause"});
                    break;
                case Act::repeat:
                    break;
                case Act::release:
                    xdotool({"keyup", "Pause"});
                    break;
                case Act::tap:
                    xdotool({"key", "Pause"});
                    break;
                case Act::tap_with_ctrl:
                    xdotool({"key", "ctrl+Pause"});
                    break;
                case Act::focus_elsewhere:
                    client_.focus(other_window_);
                    break;
                case Act::focus_back:
                    client_.focus(window_);
                    break;
            }
            if (act == Act::press || act == Act::repeat || act == Act::tap ||
                act == Act::tap_with_ctrl) {
                ASSERT_TRUE(grab_took_a_press());
                hand_on_keys();
                watcher_.poll([&] { ++pauses_; });
            }
        }
        EXPECT_EQ(pauses_, test.pauses);
        watcher_.close();
        repeat_once_when_held(library_, server_.display(), false);
        hand_on_keys();
    }
}

struct Refusal {
    int error_code;
    int request_code;
};

std::vector<Refusal> refusals;

int keep_refusal(Display*, XErrorEvent* error) {
    refusals.push_back({error->error_code, error->request_code});
    return 0;
}

struct RefusalCase {
    const char* name;
    std::function<void()> arrange;
    bool leaves_the_game_going;
};

// Only the refusal of the grab itself, because another client holds Pause on
// the window, leaves the game going; a grab refused for another reason, or
// any other request refused, is a failure.
TEST_F(PauseKeyWatcherTest, OnlyTheRefusalOfAGrabThatAnotherClientHoldsLeavesTheGameGoing) {
    Display* const other_client = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(other_client, nullptr);
    const RefusalCase cases[] = {
        {"another client holds Pause on the window",
         [&] {
             const KeyCode pause = XKeysymToKeycode(other_client, XStringToKeysym("Pause"));
             XGrabKey(other_client, pause, AnyModifier, window_, False, GrabModeAsync,
                      GrabModeAsync);
             XSync(other_client, False);
         },
         true},
        {"the window is gone, which refuses every request on it",
         [&] {
             XDestroyWindow(library_, window_);
             XSync(library_, False);
         },
         false},
    };
    const XErrorHandler before = XSetErrorHandler(keep_refusal);
    for (const RefusalCase& test : cases) {
        SCOPED_TRACE(test.name);
        test.arrange();
        refusals.clear();
        watch();
        XSync(watcher_.display(), False);
        EXPECT_FALSE(refusals.empty()) << "nothing was refused";
        for (const Refusal& refusal : refusals) {
            EXPECT_EQ(PauseKeyWatcher::pause_taken_by_another_client(refusal.error_code,
                                                                     refusal.request_code),
                      test.leaves_the_game_going)
                << "error " << refusal.error_code << " of request " << refusal.request_code;
        }
        watcher_.close();
    }
    XSetErrorHandler(before);
    XCloseDisplay(other_client);
}

}  // namespace
}  // namespace ledges::platform
