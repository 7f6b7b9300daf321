#include "platform/core_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace ledges::platform {

namespace {

// Far beyond anything on the page, yet leaving the page's arithmetic room.
constexpr double kFarOff = 0x1p62;

// Whole pixel positions as the page takes them; NaN has none.
std::optional<long long> to_pixel(float value) {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    return std::llround(std::clamp(static_cast<double>(value), -kFarOff, kFarOff));
}

int colour_or_default(std::optional<int> colour) {
    return colour.value_or(Page::kDrawingColour);
}

}  // namespace

class CorePlatform::PageLock {
  public:
    explicit PageLock(CorePlatform& platform) : platform_(platform) { platform_.lock_page(); }
    ~PageLock() { platform_.unlock_page(); }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;

  private:
    CorePlatform& platform_;
};

void CorePlatform::set_screen_mode(int mode) {
    if (mode != kMode640x350) {
        std::fprintf(stderr,
                     "ledges: screen mode %d is not supported; the only mode is %d "
                     "(640x350, 16 colours)\n",
                     mode, kMode640x350);
        throw std::invalid_argument("screen mode " + std::to_string(mode) + " is not supported");
    }
    PageLock lock(*this);
    page_.clear();
    text_.home();
}

void CorePlatform::clear_screen() {
    PageLock lock(*this);
    page_.clear();
    text_.home();
}

void CorePlatform::draw_line(float x1, float y1, float x2, float y2, std::optional<int> colour) {
    const std::optional<long long> a = to_pixel(x1);
    const std::optional<long long> b = to_pixel(y1);
    const std::optional<long long> c = to_pixel(x2);
    const std::optional<long long> d = to_pixel(y2);
    if (!a || !b || !c || !d) {
        return;
    }
    PageLock lock(*this);
    page_.draw_line(*a, *b, *c, *d, colour_or_default(colour));
}

void CorePlatform::set_pixel(float x, float y, std::optional<int> colour) {
    const std::optional<long long> a = to_pixel(x);
    const std::optional<long long> b = to_pixel(y);
    if (!a || !b) {
        return;
    }
    PageLock lock(*this);
    page_.set_pixel(*a, *b, colour_or_default(colour));
}

void CorePlatform::draw_circle(float x, float y, float radius, std::optional<int> colour) {
    const std::optional<long long> a = to_pixel(x);
    const std::optional<long long> b = to_pixel(y);
    const std::optional<long long> r = to_pixel(radius);
    if (!a || !b || !r) {
        return;
    }
    PageLock lock(*this);
    page_.draw_circle(*a, *b, *r, colour_or_default(colour));
}

void CorePlatform::print_fit_check(std::string_view item) {
    text_.fit_check(item);
}

void CorePlatform::print_string(std::string_view text, bool line_end) {
    PageLock lock(*this);
    text_.print(page_, text, line_end);
}

std::string CorePlatform::float_to_text(float value) {
    return platform::float_to_text(value);
}

void CorePlatform::seed_random(double seed) {
    random_.seed(seed);
}

double CorePlatform::next_random() {
    return random_.next();
}

void CorePlatform::write_end_prompt() {
    {
        PageLock lock(*this);
        text_.locate(TextScreen::kRows, 1);
        text_.print(page_, kEndPrompt, false);
    }
    keys_.clear();
}

}  // namespace ledges::platform
