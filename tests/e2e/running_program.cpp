/*
 * Starts the ledges program on a test's own X server and checks what its window shows against a
 * page the game draws on the headless platform. The constructor launches the process with the
 * test's display and null sound, waits for the window, then moves and focuses it.
 * wait_for_frame_size polls the window's geometry. differences maps each page point into a
 * capture, scaled if need be, and compares colours. wait_for_match captures until differences
 * comes back empty, the timeout passes, or Stillness finds the sampled pixels frozen on something
 * that is neither the page nor a page on the way.
 */
#include "tests/e2e/running_program.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/palette.h"
#include "tests/e2e/support/picture_file.h"

namespace ledges::testing {

namespace {

// Only the first eight mismatches are spelled out in the message, but the count reported covers
// every one.
constexpr int kDifferencesShown = 8;

// A frame is built every 32 ms and shown every 17 ms: a picture that holds
// this long is no frame half drawn.
constexpr auto kHeldStill = std::chrono::milliseconds(250);
// A picture counts as held only after at least three captures in a row as well as 250 ms, so one
// slow capture alone cannot pass for stillness.
constexpr int kHeldCaptures = 3;

// An entry in extra with the same name replaces the default, so a test can swap the sound driver
// or the display.
EnvironmentChanges program_environment(const XvfbServer& server, const EnvironmentChanges& extra) {
    EnvironmentChanges changes = {{"DISPLAY", server.display()}, {"ALSOFT_DRIVERS", "null"}};
    for (const auto& [name, value] : extra) {
        changes[name] = value;
    }
    return changes;
}

// A picture of another size than the page shows it scaled to fill it: each
// page pixel is looked for at the picture pixel nearest its centre.
std::uint32_t shown_at(const Picture& picture, const Point& point) {
    // Integer division picks the picture pixel under the page pixel's centre. At equal sizes,
    // (2x+1)W/(2W) gives x back. At 1280 wide, page x 10 gives 21*1280/1280 = 21.
    const int x = (2 * point.x + 1) * picture.width / (2 * platform::Page::kWidth);
    const int y = (2 * point.y + 1) * picture.height / (2 * platform::Page::kHeight);
    return picture.at(x, y);
}

std::vector<std::uint32_t> shown_at(const Picture& picture, const std::vector<Point>& points) {
    std::vector<std::uint32_t> values;
    // An unreadable capture gives no values, and Stillness never treats an empty list as held.
    if (picture.width > 0 && picture.height > 0) {
        for (const Point& point : points) {
            values.push_back(shown_at(picture, point));
        }
    }
    return values;
}

std::string dumped(const Picture& picture, const std::string& dump_name) {
    if (dump_name.empty()) {
        return {};
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (dump_name + ".png");
    // If the PNG cannot be written, the message simply carries no path.
    return write_picture_png(picture, path.string()) ? " (last picture: " + path.string() + ")"
                                                     : std::string();
}

// The same values at the points, capture after capture, since a moment.
class Stillness {
  public:
    // Changed or empty values restart both the clock and the count. The capture that brought the
    // change counts as the first of the three.
    bool held(std::vector<std::uint32_t> values) {
        const auto now = std::chrono::steady_clock::now();
        if (values.empty() || values != values_) {
            values_ = std::move(values);
            since_ = now;
            captures_ = 0;
        }
        ++captures_;
        return captures_ >= kHeldCaptures && now - since_ >= kHeldStill;
    }

  private:
    std::vector<std::uint32_t> values_;
    std::chrono::steady_clock::time_point since_;
    int captures_ = 0;
};

}  // namespace

RunningProgram::RunningProgram(const XvfbServer& server, XClient& client,
                               const EnvironmentChanges& extra)
    : client_(client), process_(LEDGES_PROGRAM, {}, program_environment(server, extra)) {
    window_ = client_.wait_for_window("ledges", kGamePatience);
    if (window_ != 0) {
        client_.move(window_, 0, 0);
        client_.focus(window_);
    }
}

// The size is checked before the deadline, so even a zero timeout looks once. After that it polls
// every 5 ms.
bool RunningProgram::wait_for_frame_size(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Geometry size = client_.geometry(window_);
        if (size.width == platform::Page::kWidth && size.height == platform::Page::kHeight) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string differences(const Picture& picture, const platform::Page& page,
                        const std::vector<Point>& points) {
    if (picture.width <= 0 || picture.height <= 0) {
        return "the window could not be read";
    }
    std::ostringstream text;
    int count = 0;
    for (const Point& point : points) {
        const std::uint32_t expected =
            platform::kPalette[static_cast<std::size_t>(page.pixel(point.x, point.y))];
        const std::uint32_t shown = shown_at(picture, point);
        if (shown != expected) {
            if (count < kDifferencesShown) {
                text << " (" << point.x << "," << point.y << ") shows " << std::hex << shown
                     << " for " << expected << std::dec << ";";
            }
            ++count;
        }
    }
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + " pixels differ in a " + std::to_string(picture.width) + "x" +
           std::to_string(picture.height) + " picture:" + text.str();
}

std::string wait_for_match(XClient& client, unsigned long window, const platform::Page& page,
                           const std::vector<Point>& points, std::chrono::milliseconds timeout,
                           const std::string& dump_name,
                           const std::vector<const platform::Page*>& on_the_way) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Stillness stillness;
    for (;;) {
        const Picture picture = client.capture(window);
        std::string problem = differences(picture, page, points);
        if (problem.empty()) {
            return problem;
        }
        // Stillness is consulted only when pages on the way are given. A frozen picture that
        // matches one of them, such as the blank window before the first frame, keeps the wait
        // going.
        if (!on_the_way.empty() && stillness.held(shown_at(picture, points)) &&
            std::none_of(on_the_way.begin(), on_the_way.end(), [&](const platform::Page* step) {
                return differences(picture, *step, points).empty();
            })) {
            return problem + " (held still)" + dumped(picture, dump_name);
        }
        // The deadline is checked after a capture and comparison, so each wait makes at least one
        // capture.
        if (std::chrono::steady_clock::now() >= deadline) {
            return problem + dumped(picture, dump_name);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace ledges::testing
