#include "platform/page.h"

namespace ledges::platform {

// Placeholder bodies until the page is written.
void Page::clear(int colour) {
    pixels_.fill(static_cast<std::uint8_t>(colour));
}
void Page::set_pixel(long long, long long, int) {}
int Page::pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y * kWidth + x)];
}
void Page::draw_line(long long, long long, long long, long long, int) {}
void Page::draw_circle(long long, long long, long long, int) {}

}  // namespace ledges::platform
