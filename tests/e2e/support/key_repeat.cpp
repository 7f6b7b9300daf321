/*
 * Opens a connection of its own to the display and sets the autorepeat delay and interval of the
 * core keyboard through XKB. It closes the connection before reporting a failure.
 */
#include "tests/e2e/support/key_repeat.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <stdexcept>

namespace ledges::testing {

void set_key_repeat(const std::string& display, std::chrono::milliseconds delay,
                    std::chrono::milliseconds interval) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        throw std::runtime_error("cannot open the X display " + display);
    }
    const bool set =
        XkbSetAutoRepeatRate(connection, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                             static_cast<unsigned>(interval.count()));
    // Makes the server carry out the request before the connection is closed.
    XSync(connection, False);
    XCloseDisplay(connection);
    if (!set) {
        throw std::runtime_error("the X display " + display + " has no keyboard extension");
    }
}

}  // namespace ledges::testing
