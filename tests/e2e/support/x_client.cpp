/*
 * Wraps one Xlib connection for a test. It finds top-level windows by polling the root window's
 * children. It reads their geometry and pixels, and sends the WM_DELETE_WINDOW message that a
 * window manager would. XGetImage pixels are turned into 0xRRGGBB using the image's channel masks.
 * Keys are typed by running xdotool on the same display name.
 */
#include "tests/e2e/support/x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

#include "tests/e2e/support/child_process.h"

namespace ledges::testing {

namespace {

// A window may go away between looking for it and reading it; such errors
// make a call give nothing instead of ending the test program.
int ignore_x_error(Display*, XErrorEvent*) {
    // Xlib goes on after this handler returns, and the failing call then gives its failure value.
    return 0;
}

// Counts the zero bits below the mask: 0xFF00 gives 8, and a zero mask gives 0.
int mask_shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// For pixel 0xAB1234 and green mask 0xFF00, the result is 0x12. Only the low 8 bits of a wider
// field are kept.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    return static_cast<std::uint32_t>((pixel & mask) >> mask_shift(mask)) & 0xFF;
}

}  // namespace

XClient::XClient(const std::string& display) : display_name_(display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open the X display " + display);
    }
    // The handler applies to every Xlib connection in this process, not only this one.
    XSetErrorHandler(ignore_x_error);
}

XClient::~XClient() {
    XCloseDisplay(display_);
}

// Searches only the root's direct children, by an exact WM_NAME match, and only among viewable
// windows. The search repeats every 10 ms; a zero timeout searches once.
unsigned long XClient::wait_for_window(const std::string& title,
                                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        unsigned long found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) !=
            0) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes{};
                if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                    if (title == name &&
                        XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                        attributes.map_state == IsViewable) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            XFree(children);
        }
        if (found != 0 || std::chrono::steady_clock::now() >= deadline) {
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Geometry XClient::geometry(unsigned long window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        // A window that cannot be read gives a geometry of zeros, which capture takes as
        // unreadable.
        return {};
    }
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

void XClient::move(unsigned long window, int x, int y) {
    XMoveWindow(display_, window, x, y);
    // Waits for the server so the move has happened before the test looks at the window.
    XSync(display_, False);
}

void XClient::focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

Picture XClient::capture(unsigned long window) {
    const Geometry size = geometry(window);
    if (size.width <= 0 || size.height <= 0) {
        return {};
    }
    // Reads the whole window from its own origin.
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    Picture picture{size.width, size.height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(size.width) *
                           static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(channel(pixel, image->red_mask) << 16 |
                                     channel(pixel, image->green_mask) << 8 |
                                     channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return picture;
}

void XClient::request_close(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The message a window manager sends: type WM_PROTOCOLS, with the WM_DELETE_WINDOW atom and a
    // time as data. An empty event mask delivers it to the client that created the window.
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void XClient::send_keys(const std::vector<std::string>& keys) {
    // --delay 0 removes xdotool's pause between keys.
    std::vector<std::string> arguments = {"key", "--delay", "0"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    // Only DISPLAY is changed; xdotool inherits the rest of this process's environment.
    if (run_program("xdotool", arguments, {{"DISPLAY", display_name_}}) != 0) {
        throw std::runtime_error("xdotool could not send the keys");
    }
}

}  // namespace ledges::testing
