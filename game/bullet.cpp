#include <array>
#include <cstddef>

#include "game/game.h"

namespace ledges::game {
namespace {

// The four limits are met only by equality, whatever the direction, so a
// bullet that starts on or beyond the limit ahead of it never stops there.
constexpr float kLeftLimit = -11;
constexpr float kTopLimit = -11;
constexpr float kRightLimit = 611;
constexpr float kBottomLimit = 311;

// A hit needs one coordinate equal to the enemy's and the other within the
// 11 pixels of its figure: the x for enemies 1 and 2, the y for enemy 3.
constexpr std::array<bool, 3> kHitOnExactY = {false, false, true};
static_assert(kHitOnExactY.size() == EnemyKind.size());

// The lower bound is excluded and the upper one included; both are unstored
// sums, compared at full precision.
bool within_figure(float value, float corner) {
    return static_cast<double>(corner) - 1 < value && value <= static_cast<double>(corner) + 10;
}

bool hits(const Bullet& bullet, const Enemy& enemy, bool exact_y) {
    if (exact_y) {
        return bullet.y == enemy.y && within_figure(bullet.x, enemy.x);
    }
    return bullet.x == enemy.x && within_figure(bullet.y, enemy.y);
}

}  // namespace

void Game::update_bullet() {
    Bullet& bullet = state.bullet;
    if (bullet.on != 1) {
        return;
    }

    if (bullet.dir == 1) {
        bullet.x -= 1;
    }
    if (bullet.dir == 2) {
        bullet.x += 1;
    }
    if (bullet.dir == 3) {
        bullet.y -= 1;
    }
    if (bullet.dir == 4) {
        bullet.y += 1;
    }

    // Reaching a limit does not cut the step short: the bullet is still
    // tested and drawn where it stopped.
    if (bullet.x == kLeftLimit || bullet.y == kTopLimit || bullet.x == kRightLimit ||
        bullet.y == kBottomLimit) {
        bullet.on = 0;
        bullet.dir = 0;
    }

    // Dead and never-placed enemies are hit too; only the hit that brings the
    // hit points to exactly 0 kills and counts.
    for (std::size_t n = 0; n < EnemyKind.size(); ++n) {
        Enemy& enemy = state.enemies[n];
        if (!hits(bullet, enemy, kHitOnExactY[n])) {
            continue;
        }
        enemy.hp -= 1;
        if (enemy.hp == 0) {
            enemy.active = 0;
            enemy.placed = 0;
            state.counters.kill_count += 1;
        }
    }

    // No colour given: the page's drawing colour.
    platform_.draw_line(bullet.x, bullet.y, bullet.x + 5, bullet.y);
    platform_.draw_line(bullet.x + 6, bullet.y + 1, bullet.x + 10, bullet.y + 1);
}

}  // namespace ledges::game
