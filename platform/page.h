#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace ledges::platform {

// The 640x350 page of 16-colour pixels, one byte per pixel, row after row.
// Every operation clips to the page: nothing ever writes outside it. A
// colour is taken modulo 16, so every byte of the page is a palette index.
class Page {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 350;
    static constexpr int kPixelCount = kWidth * kHeight;
    static constexpr int kDrawingColour = 15;
    static constexpr int kBackgroundColour = 0;
    // Lines and circles are computed exactly for coordinates and radii up to
    // this far from the origin, where a float still holds every whole number.
    static constexpr long long kCoordinateLimit = 1LL << 24;

    void clear(int colour = kBackgroundColour);
    void set_pixel(long long x, long long y, int colour);
    // Throws std::out_of_range for a point off the page.
    int pixel(int x, int y) const;

    // Both end points included; one pixel per whole step along the longer
    // axis (along y on a tie), the other coordinate starting at the first end
    // point and following the slope, rounded half away from zero. The work is
    // bounded by the visible part. An end point beyond kCoordinateLimit is
    // first moved along the line to that limit, which lies far off the page.
    void draw_line(long long x1, long long y1, long long x2, long long y2, int colour);
    // The full outline at the page's default aspect: radius pixels to each
    // side of the centre, radius * 35/48 (rounded) above and below it; closed
    // without gaps and symmetric about the centre. A negative radius, or one
    // beyond kCoordinateLimit, draws nothing.
    void draw_circle(long long cx, long long cy, long long radius, int colour);

    // Every pixel of the part of row y from x1 to x2 (x1 <= x2) on the page.
    void fill_row(long long y, long long x1, long long x2, int colour);
    // Every pixel of the part of column x from y1 to y2 (y1 <= y2) on the page.
    void fill_column(long long x, long long y1, long long y2, int colour);

    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }

  private:
    void draw_slanted_line(long long x1, long long y1, long long x2, long long y2, int colour);

    std::array<std::uint8_t, kPixelCount> pixels_{};
};

// Inline, because rows and columns are most of what is drawn: they clip
// exactly at any distance and need no cut.
inline void Page::draw_line(long long x1, long long y1, long long x2, long long y2, int colour) {
    if (y1 == y2) {
        fill_row(y1, std::min(x1, x2), std::max(x1, x2), colour);
    } else if (x1 == x2) {
        fill_column(x1, std::min(y1, y2), std::max(y1, y2), colour);
    } else {
        draw_slanted_line(x1, y1, x2, y2, colour);
    }
}

}  // namespace ledges::platform
