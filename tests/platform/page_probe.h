#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/page.h"

namespace ledges::platform::testing {

using Point = std::pair<int, int>;  // x, y
using PointSet = std::set<Point>;

// Every pixel of the page that is not the background colour.
inline PointSet lit_pixels(const Page& page) {
    PointSet points;
    const std::uint8_t* pixels = page.data();
    for (int i = 0; i < Page::kPixelCount; ++i) {
        if (pixels[i] != Page::kBackgroundColour) {
            points.insert({i % Page::kWidth, i / Page::kWidth});
        }
    }
    return points;
}

// A window of the page as text, one string a row: '#' for a lit pixel, '.'
// for the background; the window must lie on the page.
inline std::vector<std::string> picture(const Page& page, int left, int top, int width,
                                        int height) {
    std::vector<std::string> rows;
    for (int y = top; y < top + height; ++y) {
        std::string row;
        for (int x = left; x < left + width; ++x) {
            row += page.pixel(x, y) != Page::kBackgroundColour ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace ledges::platform::testing
