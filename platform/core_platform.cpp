#include "platform/core_platform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ledges::platform {

namespace {

// Far beyond anything on the page, yet leaving the page's arithmetic room.
constexpr double kFarOff = 0x1p62;

#if defined(__SSE2__)
// Up to four whole numbers within the 32-bit range, the only kind the game
// passes, convert exactly, and one vector test finds them: a value that is
// not whole, out of range (it becomes -2^31) or NaN does not convert back to
// itself. -2^31 itself does, and is exact.
template <std::size_t N>
bool exact_pixels(const std::array<float, N>& values, std::array<long long, N>& pixels) {
    static_assert(N <= 4);
    alignas(16) float lanes[4] = {};
    std::copy(values.begin(), values.end(), lanes);
    const __m128 floats = _mm_load_ps(lanes);
    const __m128i whole = _mm_cvttps_epi32(floats);
    const int exact = _mm_movemask_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(whole), floats));
    alignas(16) std::int32_t converted[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(converted), whole);
    std::copy(converted, converted + N, pixels.begin());
    return exact == 0xF;
}
#else
// A whole number within kFarOff, the only kind the game passes, converts
// exactly.
bool exact_pixel(float value, long long& pixel) {
    if (!(std::fabs(value) <= static_cast<float>(kFarOff))) {  // NaN fails too
        return false;
    }
    pixel = static_cast<long long>(value);
    return static_cast<float>(pixel) == value;
}

template <std::size_t N>
bool exact_pixels(const std::array<float, N>& values, std::array<long long, N>& pixels) {
    for (std::size_t i = 0; i < N; ++i) {
        if (!exact_pixel(values[i], pixels[i])) {
            return false;
        }
    }
    return true;
}
#endif

// The rare inputs: fractions, values beyond kFarOff and NaN. Out of line, so
// that the common case saves no registers for it.
[[gnu::noinline]] bool rounded_pixels(const float* values, long long* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(values[i])) {
            return false;
        }
        pixels[i] = std::llround(std::clamp(static_cast<double>(values[i]), -kFarOff, kFarOff));
    }
    return true;
}

// Whole pixel positions as the page takes them; false when one is NaN, which
// has none.
template <std::size_t N>
bool to_pixels(const std::array<float, N>& values, std::array<long long, N>& pixels) {
    return exact_pixels(values, pixels) || rounded_pixels(values.data(), pixels.data(), N);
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
        throw std::invalid_argument("screen mode " + std::to_string(mode) +
                                    " is not supported; the only mode is " +
                                    std::to_string(kMode640x350) + " (640x350, 16 colours)");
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
    std::array<long long, 4> ends;
    if (!to_pixels(std::array{x1, y1, x2, y2}, ends)) {
        return;
    }
    PageLock lock(*this);
    page_.draw_line(ends[0], ends[1], ends[2], ends[3], colour_or_default(colour));
}

void CorePlatform::set_pixel(float x, float y, std::optional<int> colour) {
    std::array<long long, 2> point;
    if (!to_pixels(std::array{x, y}, point)) {
        return;
    }
    PageLock lock(*this);
    page_.set_pixel(point[0], point[1], colour_or_default(colour));
}

void CorePlatform::draw_circle(float x, float y, float radius, std::optional<int> colour) {
    std::array<long long, 3> circle;
    if (!to_pixels(std::array{x, y, radius}, circle)) {
        return;
    }
    PageLock lock(*this);
    page_.draw_circle(circle[0], circle[1], circle[2], colour_or_default(colour));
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
