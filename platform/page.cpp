#include "platform/page.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ledges::platform {

namespace {

constexpr long long kLimit = Page::kCoordinateLimit;

std::uint8_t palette_index(int colour) {
    return static_cast<std::uint8_t>(colour & 0x0F);
}

// Division rounded towards minus infinity, for any sign of b.
long long floor_div(long long a, long long b) {
    long long quotient = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) {
        --quotient;
    }
    return quotient;
}

long long ceil_div(long long a, long long b) {
    return -floor_div(-a, b);
}

// p / n rounded half away from zero, for n > 0.
long long round_half_away(long long p, long long n) {
    return p >= 0 ? (2 * p + n) / (2 * n) : -((n - 2 * p) / (2 * n));
}

std::uint64_t isqrt(std::uint64_t value) {
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    while (root * root > value) {
        --root;
    }
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

bool beyond_limit(long long v) {
    return v < -kLimit || v > kLimit;
}

// Cuts the segment to the square of kLimit around the origin (Liang-Barsky,
// in long double). Returns false when nothing of it lies inside. The page
// lies far inside the square, so only pixels off the page are lost; the
// rounding of the new end points can move a visible pixel only where the
// line passes within a hair of a half.
bool cut_to_limit(long long& x1, long long& y1, long long& x2, long long& y2) {
    using Real = long double;
    const Real limit = static_cast<Real>(kLimit);
    const Real ax = static_cast<Real>(x1);
    const Real ay = static_cast<Real>(y1);
    const Real dx = static_cast<Real>(x2) - ax;
    const Real dy = static_cast<Real>(y2) - ay;
    // The inside is p * t <= q for each side.
    const Real p[4] = {-dx, dx, -dy, dy};
    const Real q[4] = {ax + limit, limit - ax, ay + limit, limit - ay};
    Real t0 = 0;
    Real t1 = 1;
    for (int side = 0; side < 4; ++side) {
        if (p[side] == 0) {
            if (q[side] < 0) {
                return false;
            }
        } else if (p[side] < 0) {
            t0 = std::max(t0, q[side] / p[side]);
        } else {
            t1 = std::min(t1, q[side] / p[side]);
        }
    }
    if (t0 > t1) {
        return false;
    }
    const auto at = [](Real start, Real delta, Real t) {
        return std::clamp(std::llround(start + t * delta), -kLimit, kLimit);
    };
    x1 = at(ax, dx, t0);
    y1 = at(ay, dy, t0);
    x2 = at(ax, dx, t1);
    y2 = at(ay, dy, t1);
    return true;
}

// The line rule for a line whose major axis runs from m1 by dm (dm != 0) and
// whose minor coordinate starts at c1 and changes by dc over the whole line:
// step i (0 to n = |dm|) is the pixel at major m1 + i * sign(dm), minor
// (c1 * n + i * dc) / n rounded half away from zero. Only the steps whose
// pixel lies on the page are visited; their range is solved for directly.
template <typename Plot>
void trace_line(long long m1, long long dm, long long m_max, long long c1, long long dc,
                long long c_max, Plot plot) {
    const long long n = std::abs(dm);
    const long long step = dm > 0 ? 1 : -1;
    long long first = std::max(0LL, step > 0 ? -m1 : m1 - m_max);
    long long last = std::min(n, step > 0 ? m_max - m1 : m1);

    // The rounded minor coordinate lies in 0..c_max exactly when
    //   -n < 2 * (c1 * n + i * dc) < (2 * c_max + 1) * n.
    const long long base = 2 * c1 * n;
    const long long below = -n - base;
    const long long above = (2 * c_max + 1) * n - base;
    const long long slope = 2 * dc;
    if (slope == 0) {
        if (below >= 0 || above <= 0) {
            return;
        }
    } else if (slope > 0) {
        first = std::max(first, floor_div(below, slope) + 1);
        last = std::min(last, ceil_div(above, slope) - 1);
    } else {
        first = std::max(first, floor_div(above, slope) + 1);
        last = std::min(last, ceil_div(below, slope) - 1);
    }
    for (long long i = first; i <= last; ++i) {
        plot(m1 + step * i, round_half_away(c1 * n + i * dc, n));
    }
}

}  // namespace

void Page::clear(int colour) {
    std::memset(pixels_.data(), palette_index(colour), pixels_.size());
}

void Page::set_pixel(long long x, long long y, int colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
        pixels_[static_cast<std::size_t>(y * kWidth + x)] = palette_index(colour);
    }
}

int Page::pixel(int x, int y) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is off the page");
    }
    return pixels_[static_cast<std::size_t>(y * kWidth + x)];
}

void Page::fill_row(long long y, long long x1, long long x2, int colour) {
    if (y < 0 || y >= kHeight) {
        return;
    }
    x1 = std::max(x1, 0LL);
    x2 = std::min(x2, static_cast<long long>(kWidth - 1));
    if (x1 > x2) {
        return;
    }
    std::memset(pixels_.data() + y * kWidth + x1, palette_index(colour),
                static_cast<std::size_t>(x2 - x1 + 1));
}

void Page::draw_line(long long x1, long long y1, long long x2, long long y2, int colour) {
    if (beyond_limit(x1) || beyond_limit(y1) || beyond_limit(x2) || beyond_limit(y2)) {
        if (!cut_to_limit(x1, y1, x2, y2)) {
            return;
        }
    }
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    if (dy == 0) {
        fill_row(y1, std::min(x1, x2), std::max(x1, x2), colour);
        return;
    }
    std::uint8_t* const pixels = pixels_.data();
    const std::uint8_t index = palette_index(colour);
    if (std::abs(dy) >= std::abs(dx)) {
        trace_line(y1, dy, kHeight - 1, x1, dx, kWidth - 1,
                   [pixels, index](long long y, long long x) { pixels[y * kWidth + x] = index; });
    } else {
        trace_line(x1, dx, kWidth - 1, y1, dy, kHeight - 1,
                   [pixels, index](long long x, long long y) { pixels[y * kWidth + x] = index; });
    }
}

// Every column of the outline gets the point nearest to the ellipse above
// and below the centre, and every row the point nearest to it left and right:
// the columns close the flat parts, the rows the steep ones, and both are
// mirror images about the centre by construction. With rx = r and
// ry = 35r/48 the ellipse is 1225 x^2 + 2304 y^2 = 1225 r^2, so all of it
// is exact integer arithmetic.
void Page::draw_circle(long long cx, long long cy, long long radius, int colour) {
    if (radius < 0 || radius > kLimit) {
        return;
    }
    const long long reach_y = (70 * radius + 48) / 96;
    if (cx < -radius || cx > kWidth - 1 + radius || cy < -reach_y || cy > kHeight - 1 + reach_y) {
        return;
    }
    const long long r_squared = radius * radius;

    const long long x_first = std::max(0LL, cx - radius);
    const long long x_last = std::min(static_cast<long long>(kWidth - 1), cx + radius);
    for (long long x = x_first; x <= x_last; ++x) {
        const long long dx = x - cx;
        const auto rest = static_cast<std::uint64_t>(r_squared - dx * dx);
        const auto dy = static_cast<long long>((isqrt(4900 * rest) + 48) / 96);
        set_pixel(x, cy - dy, colour);
        set_pixel(x, cy + dy, colour);
    }

    const long long y_first = std::max(0LL, cy - reach_y);
    const long long y_last = std::min(static_cast<long long>(kHeight - 1), cy + reach_y);
    for (long long y = y_first; y <= y_last; ++y) {
        const long long dy = y - cy;
        const long long rest = 1225 * r_squared - 2304 * dy * dy;
        if (rest < 0) {
            continue;
        }
        const auto dx =
            static_cast<long long>((isqrt(4 * static_cast<std::uint64_t>(rest)) + 35) / 70);
        set_pixel(cx - dx, y, colour);
        set_pixel(cx + dx, y, colour);
    }
}

}  // namespace ledges::platform
