#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/page.h"
#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/x_client.h"
#include "tests/e2e/support/x_server.h"

namespace ledges::testing {

// How long a test waits for the game to get somewhere (a window, a frame, a
// key's effect, the end) before it fails. The game runs at its own pace of
// 10000 polls a frame, each of which yields the processor: on a busy
// machine one frame has taken 34 s.
inline constexpr std::chrono::seconds kGamePatience{180};

// The ledges program on a test's own X server, its sound going nowhere. The
// window is moved to the top-left corner (without a window manager it opens
// one pixel off the screen, where it cannot be read back) and given the focus.
class RunningProgram {
  public:
    RunningProgram(const XvfbServer& server, XClient& client, const EnvironmentChanges& extra = {});

    ChildProcess& process() { return process_; }
    // 0 when no window appeared within kGamePatience.
    unsigned long window() const { return window_; }

    // Waits until the window has the frame's size.
    bool wait_for_frame_size(std::chrono::milliseconds timeout);

  private:
    XClient& client_;
    ChildProcess process_;
    unsigned long window_ = 0;
};

// A pixel position of the page.
struct Point {
    int x = 0;
    int y = 0;
};

// A picture's differences from the page at the given points, as text for a
// failure message; empty when they all match. A picture larger than the page
// is taken as the page scaled to fill it.
std::string differences(const Picture& picture, const platform::Page& page,
                        const std::vector<Point>& points);

// Captures the window again and again until it matches the page at the
// points; returns the last differences, or an empty text on a match. When
// dump_name is given, the last capture is written as a PNG of that name in
// the temporary folder on a timeout. When pages on the way are given, the
// wait also ends, with the differences, once the window has held still at
// the points for a while showing neither the page nor one of them: what the
// game shows instead will stay.
std::string wait_for_match(XClient& client, unsigned long window, const platform::Page& page,
                           const std::vector<Point>& points, std::chrono::milliseconds timeout,
                           const std::string& dump_name = {},
                           const std::vector<const platform::Page*>& on_the_way = {});

}  // namespace ledges::testing
