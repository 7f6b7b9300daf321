#pragma once

#include <array>
#include <cstddef>

#include "game/game.h"

namespace ledges::game {

// The sums below are not stored, so they are compared at full precision, as
// the game forms them.

// Lying on a platform: y exactly 12 above its line, x within its ends, both
// ends included.
inline bool lies_on(float x, float y, const Platform& platform) {
    return y == static_cast<double>(platform.y) - 12 && x >= platform.x1 && x <= platform.x2;
}

// Visits the platforms from 13 down to `lowest`, calling `visit` on each
// that the shot lies on; each test sees the platforms as the visits before it
// left them.
template <typename Visit>
void visit_platforms_under(const EnemyShot& shot, std::array<Platform, 14>& platforms,
                           std::size_t lowest, Visit visit) {
    for (std::size_t i = platforms.size(); i-- > lowest;) {
        if (lies_on(shot.x, shot.y, platforms[i])) {
            visit(platforms[i]);
        }
    }
}

// A catch box around an item's corner (item_x, item_y): x - 1 < px <= x + right
// and y - 10 < py <= y + bottom, tested in this order.
inline bool in_catch_box(float px, float py, float item_x, float item_y, float right,
                         float bottom) {
    const double x = item_x;
    const double y = item_y;
    return px > x - 1 && px <= x + right && py > y - 10 && py <= y + bottom;
}

}  // namespace ledges::game
