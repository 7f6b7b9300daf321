#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using Display = struct _XDisplay;

namespace ledges::testing {

// 0xRRGGBB pixels of a window, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A test's own connection to an X server: finds the window under test, reads
// its picture back, focuses and closes it as a window manager would, and
// types on it with xdotool, key events as a keyboard gives them.
class XClient {
  public:
    // Throws std::runtime_error when the display does not open.
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The mapped top-level window with this title, or 0 after the timeout.
    unsigned long wait_for_window(const std::string& title, std::chrono::milliseconds timeout);
    Geometry geometry(unsigned long window);
    void move(unsigned long window, int x, int y);
    void focus(unsigned long window);
    // The window's pixels; an empty picture when it cannot be read.
    Picture capture(unsigned long window);
    // The close request of a window manager: WM_DELETE_WINDOW.
    void request_close(unsigned long window);

    // Key names as xdotool knows them ("6", "alt+F4", "ctrl+Num_Lock"), sent
    // to the focused window as fast as xdotool can.
    void send_keys(const std::vector<std::string>& keys);

  private:
    std::string display_name_;
    Display* display_ = nullptr;
};

}  // namespace ledges::testing
