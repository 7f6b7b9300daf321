#pragma once

#include <optional>
#include <span>

#include "platform/platform.h"

namespace ledges::game {

// One line of a shape, its ends given relative to the shape's position.
struct Segment {
    float a1;
    float b1;
    float a2;
    float b2;
};

// One draw_line call per segment, in the order given. The colour is made an
// optional once: built anew for every call, it is stored in two parts and read
// back whole, which stalls each call.
inline void draw_segments(platform::Platform& platform, std::span<const Segment> shape, float x,
                          float y, int colour) {
    const std::optional<int> line_colour = colour;
    for (const Segment& s : shape) {
        platform.draw_line(x + s.a1, y + s.b1, x + s.a2, y + s.b2, line_colour);
    }
}

}  // namespace ledges::game
