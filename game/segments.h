#pragma once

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

// One draw_line call per segment, in the order given.
inline void draw_segments(platform::Platform& platform, std::span<const Segment> shape, float x,
                          float y, int colour) {
    for (const Segment& s : shape) {
        platform.draw_line(x + s.a1, y + s.b1, x + s.a2, y + s.b2, colour);
    }
}

}  // namespace ledges::game
