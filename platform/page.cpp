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

// The rounded minor coordinate of the line rule, carried along the steps in
// exact integers: at step i it is floor((2 * (c1 * n + i * dc) + n) / (2 * n)).
// That is the rule's rounding half away from zero wherever the pixel can be on
// the page, because the unrounded value is above -1/2 there and both roundings
// agree. With |dc| <= n one step moves it by at most one; the remainder counts
// towards the next move, up from the other end when dc is negative, so one
// test finds the move in either direction.
struct MinorCarry {
    long long value;
    long long remainder;  // 0 <= remainder < period
    long long period;     // 2n
    long long increase;   // 2|dc|
};

MinorCarry minor_at_step(long long c1, long long dc, long long n, long long i) {
    const long long period = 2 * n;
    // Step 0 is c1 exactly, with remainder n; later steps take a division,
    // which only lines that start off the page need.
    long long value = c1;
    long long remainder = n;
    if (i != 0) {
        const long long numerator = 2 * (c1 * n + i * dc) + n;
        value = floor_div(numerator, period);
        remainder = numerator - value * period;
    }
    if (dc < 0) {
        remainder = period - 1 - remainder;
    }
    return {value, remainder, period, 2 * std::abs(dc)};
}

// The steps first..last of a line whose major axis runs from m1 by dm
// (dm != 0) and whose minor coordinate starts at c1 and changes by dc over the
// whole line, every pixel of them on the page: one store per step.
void plot_steps(std::uint8_t* pixels, std::uint8_t index, bool along_y, long long m1, long long dm,
                long long c1, long long dc, long long first, long long last) {
    const long long n = std::abs(dm);
    const long long step = dm > 0 ? 1 : -1;
    MinorCarry minor = minor_at_step(c1, dc, n, first);
    const long long m = m1 + step * first;
    const long long major_stride = along_y ? step * Page::kWidth : step;
    const long long minor_stride = (along_y ? 1 : Page::kWidth) * (dc < 0 ? -1 : 1);
    std::uint8_t* pixel =
        pixels + (along_y ? m * Page::kWidth + minor.value : minor.value * Page::kWidth + m);
    if (minor.increase == minor.period) {
        // A diagonal: the minor coordinate moves on every step.
        for (long long i = first; i < last; ++i) {
            *pixel = index;
            pixel += major_stride + minor_stride;
        }
        *pixel = index;
        return;
    }
    for (long long i = first; i < last; ++i) {
        *pixel = index;
        pixel += major_stride;
        minor.remainder += minor.increase;
        if (minor.remainder >= minor.period) {
            minor.remainder -= minor.period;
            pixel += minor_stride;
        }
    }
    *pixel = index;
}

// The steps of such a line whose pixel lies on the page, solved for directly:
// step i is visible when major m1 + i * sign(dm) lies in 0..m_max and the
// rounded minor coordinate in 0..c_max. Returns false when none is.
bool visible_steps(long long m1, long long dm, long long m_max, long long c1, long long dc,
                   long long c_max, long long& first, long long& last) {
    const long long n = std::abs(dm);
    const long long step = dm > 0 ? 1 : -1;
    first = std::max(0LL, step > 0 ? -m1 : m1 - m_max);
    last = std::min(n, step > 0 ? m_max - m1 : m1);
    if (first > last) {
        return false;
    }

    // The rounded minor coordinate lies in 0..c_max exactly when
    //   -n < 2 * (c1 * n + i * dc) < (2 * c_max + 1) * n.
    const long long base = 2 * c1 * n;
    const long long below = -n - base;
    const long long above = (2 * c_max + 1) * n - base;
    const long long slope = 2 * dc;
    if (slope == 0) {
        if (below >= 0 || above <= 0) {
            return false;
        }
    } else if (slope > 0) {
        first = std::max(first, floor_div(below, slope) + 1);
        last = std::min(last, ceil_div(above, slope) - 1);
    } else {
        first = std::max(first, floor_div(above, slope) + 1);
        last = std::min(last, ceil_div(below, slope) - 1);
    }
    return first <= last;
}

// Cuts first..last to 0..size-1; false when nothing of it is left.
bool clip_span(long long& first, long long& last, long long size) {
    first = std::max(first, 0LL);
    last = std::min(last, size - 1);
    return first <= last;
}

// Rows are mostly short (the figure, the shapes, the platforms), where a
// string store's start-up costs more than the stores: whole blocks of 16, 8
// or 4 bytes, the last one overlapping the one before.
void fill_run(std::uint8_t* start, std::uint8_t index, std::size_t count) {
    using Block = std::array<std::uint8_t, 16>;
    Block block;
    block.fill(index);
    if (count >= sizeof block) {
        // Two blocks a turn: long platforms are most of the bytes.
        std::size_t end = 2 * sizeof block;
        for (; end <= count; end += 2 * sizeof block) {
            std::memcpy(start + end - 2 * sizeof block, block.data(), sizeof block);
            std::memcpy(start + end - sizeof block, block.data(), sizeof block);
        }
        if (end - sizeof block < count) {
            std::memcpy(start + end - 2 * sizeof block, block.data(), sizeof block);
        }
        std::memcpy(start + count - sizeof block, block.data(), sizeof block);
    } else if (count >= 8) {
        std::memcpy(start, block.data(), 8);
        std::memcpy(start + count - 8, block.data(), 8);
    } else if (count >= 4) {
        std::memcpy(start, block.data(), 4);
        std::memcpy(start + count - 4, block.data(), 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            start[i] = index;
        }
    }
}

long long square(long long v) {
    return v * v;
}

// The four mirror images of one outline point, given the rows above and
// below the centre.
void plot_mirrored(std::uint8_t* above, std::uint8_t* below, long long dx, std::uint8_t index) {
    above[-dx] = index;
    above[dx] = index;
    below[-dx] = index;
    below[dx] = index;
}

// The outline of Page::draw_circle when all of it lies on the page. Its
// offsets are (isqrt(4900 (r^2 - dx^2)) + 48) / 96 above and below and
// (isqrt(4 (1225 r^2 - 2304 dy^2)) + 35) / 70 to the sides, that is the largest
// d with 96d - 48 <= 70 sqrt(r^2 - dx^2), or with 70d - 35 <= 2 sqrt(...).
// Each only shrinks as the other offset grows, so walking outwards from the
// axes finds them all by exact comparisons of squares, without a root.
void draw_whole_outline(std::uint8_t* centre, long long radius, long long reach_y,
                        std::uint8_t index) {
    constexpr long long kRow = Page::kWidth;
    const long long r_squared = radius * radius;
    long long dy = reach_y;
    std::uint8_t* above = centre - dy * kRow;
    std::uint8_t* below = centre + dy * kRow;
    for (long long dx = 0; dx <= radius; ++dx) {
        const long long bound = 4900 * (r_squared - dx * dx);
        while (dy > 0 && square(96 * dy - 48) > bound) {
            --dy;
            above += kRow;
            below -= kRow;
        }
        plot_mirrored(above, below, dx, index);
    }
    long long dx = radius;
    for (dy = 0; dy <= reach_y; ++dy) {
        const long long bound = 4 * (1225 * r_squared - 2304 * dy * dy);
        // The bound only falls with dy: a row without a point has none after it.
        if (bound < 0) {
            break;
        }
        while (dx > 0 && square(70 * dx - 35) > bound) {
            --dx;
        }
        plot_mirrored(centre - dy * kRow, centre + dy * kRow, dx, index);
    }
}

bool on_page(long long x, long long y) {
    return x >= 0 && x < Page::kWidth && y >= 0 && y < Page::kHeight;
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
    if (y < 0 || y >= kHeight || !clip_span(x1, x2, kWidth)) {
        return;
    }
    fill_run(pixels_.data() + y * kWidth + x1, palette_index(colour),
             static_cast<std::size_t>(x2 - x1 + 1));
}

void Page::draw_slanted_line(long long x1, long long y1, long long x2, long long y2, int colour) {
    // A line between two points on the page stays on it; only other lines
    // need cutting to the exact range and their visible steps solved for.
    const bool on_the_page = on_page(x1, y1) && on_page(x2, y2);
    if (!on_the_page &&
        (beyond_limit(x1) || beyond_limit(y1) || beyond_limit(x2) || beyond_limit(y2))) {
        // Drawn anew once cut, as it may have become a row or a column.
        long long cut[4] = {x1, y1, x2, y2};
        if (cut_to_limit(cut[0], cut[1], cut[2], cut[3])) {
            draw_line(cut[0], cut[1], cut[2], cut[3], colour);
        }
        return;
    }
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    const bool along_y = std::abs(dy) >= std::abs(dx);
    const long long m1 = along_y ? y1 : x1;
    const long long dm = along_y ? dy : dx;
    const long long c1 = along_y ? x1 : y1;
    const long long dc = along_y ? dx : dy;
    long long first = 0;
    long long last = std::abs(dm);
    if (!on_the_page) {
        const long long m_max = along_y ? kHeight - 1 : kWidth - 1;
        const long long c_max = along_y ? kWidth - 1 : kHeight - 1;
        if (!visible_steps(m1, dm, m_max, c1, dc, c_max, first, last)) {
            return;
        }
    }
    plot_steps(pixels_.data(), palette_index(colour), along_y, m1, dm, c1, dc, first, last);
}

void Page::fill_column(long long x, long long y1, long long y2, int colour) {
    if (x < 0 || x >= kWidth || !clip_span(y1, y2, kHeight)) {
        return;
    }
    const std::uint8_t index = palette_index(colour);
    std::uint8_t* const column = pixels_.data() + x;
    for (long long y = y1; y <= y2; ++y) {
        column[y * kWidth] = index;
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
    if (cx >= radius && cx + radius < kWidth && cy >= reach_y && cy + reach_y < kHeight) {
        draw_whole_outline(pixels_.data() + cy * kWidth + cx, radius, reach_y,
                           palette_index(colour));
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
