#pragma once

#include <array>
#include <cstdint>

namespace ledges::platform {

// The 640x350 page of 16-colour pixels, one byte per pixel, row after row.
// Every operation clips to the page: nothing ever writes outside it.
class Page {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 350;
    static constexpr int kPixelCount = kWidth * kHeight;
    static constexpr int kDrawingColour = 15;
    static constexpr int kBackgroundColour = 0;

    void clear(int colour = kBackgroundColour);
    void set_pixel(long long x, long long y, int colour);
    int pixel(int x, int y) const;

    // Both end points included; one pixel per whole step along the longer
    // axis (along y on a tie), the other coordinate rounded half away from zero.
    void draw_line(long long x1, long long y1, long long x2, long long y2, int colour);
    // The full outline at the page's default aspect: radius pixels to each
    // side of the centre, radius * 35/48 above and below it.
    void draw_circle(long long cx, long long cy, long long radius, int colour);

    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }

  private:
    std::array<std::uint8_t, kPixelCount> pixels_{};
};

}  // namespace ledges::platform
