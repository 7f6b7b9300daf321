#include <array>
#include <cstddef>

#include "game/game.h"
#include "game/segments.h"

namespace ledges::game {
namespace {

// An enemy's x is drawn from 0 to 599 each time it is placed.
constexpr float kPlacementRange = 600;

constexpr int kFlameColour = 4;
constexpr int kCircleColour = 5;
constexpr float kCircleRadius = 10;

constexpr std::array<Segment, 5> kFlame = {{
    {0, 0, 3, 10},
    {2, 1, 5, 10},
    {3, 1, 7, 10},
    {8, 0, 5, 10},
    {12, 1, 2, 10},
}};

// Both strokes of the X run corner to corner over 11 pixels.
constexpr std::array<Segment, 2> kCross = {{
    {0, 0, 10, 10},
    {0, 10, 10, 0},
}};

void draw_shot(platform::Platform& platform, ShotShape shape, const EnemyShot& shot) {
    switch (shape) {
        case ShotShape::pixel:
            // No colour given: the page's drawing colour.
            platform.set_pixel(shot.x, shot.y);
            break;
        case ShotShape::flame:
            draw_segments(platform, kFlame, shot.x, shot.y, kFlameColour);
            break;
        case ShotShape::circle:
            platform.draw_circle(shot.x, shot.y, kCircleRadius, kCircleColour);
            break;
    }
}

// One pixel per frame toward the player: the y first for a shot that follows
// both axes, and within an axis the second test sees the first one's step.
void move_shot(ShotAxes axes, EnemyShot& shot, const Player& player) {
    if (axes == ShotAxes::y_then_x) {
        if (shot.y > player.y) {
            shot.y -= 1;
        }
        if (shot.y < player.y) {
            shot.y += 1;
        }
    }
    if (shot.x > player.x) {
        shot.x -= 1;
    }
    if (shot.x < player.x) {
        shot.x += 1;
    }
}

bool has_landed(ShotAxes axes, const EnemyShot& shot, const Player& player) {
    if (axes == ShotAxes::y_then_x) {
        return shot.y == player.y && shot.x == player.x;
    }
    return shot.x == player.x;
}

}  // namespace

// The positions are compared whatever the shots' and enemies' active fields
// hold: a landed or never-fired shot hurts like one in flight.
void Game::apply_shot_damage() {
    Player& player = state.player;
    if (player.shield_on == 1) {
        return;
    }
    for (std::size_t n = 0; n < EnemyKind.size(); ++n) {
        const EnemyShot& shot = state.shots[n];
        if (player.x == shot.x && player.y == shot.y) {
            player.hp -= EnemyKind[n].shot_damage;
        }
    }
}

void Game::update_enemies() {
    const Player& player = state.player;
    for (std::size_t n = 0; n < EnemyKind.size(); ++n) {
        const EnemyConstants& kind = EnemyKind[n];
        Enemy& enemy = state.enemies[n];
        EnemyShot& shot = state.shots[n];

        // The roll is stored as it comes; only a roll of exactly 1 is presence.
        if (enemy.active != 1) {
            enemy.active = random_below(kind.spawn_odds);
        }
        if (enemy.active != 1) {
            continue;
        }
        // A new appearance keeps the y where the enemy last was.
        if (enemy.placed != 1) {
            enemy.hp = kind.start_hp;
            enemy.x = random_below(kPlacementRange);
            enemy.placed = 1;
        }

        // The target is an unstored sum, compared at full precision.
        const double target = static_cast<double>(player.y) + kind.target_offset;
        if (enemy.y < target) {
            enemy.y += 1;
        }
        if (enemy.y > target) {
            enemy.y -= 1;
        }

        if (enemy.y == target) {
            // A shot still in flight goes on from where it is.
            if (shot.active != 1) {
                shot.x = enemy.x;
                shot.y = enemy.y;
                shot.active = 1;
            }
            move_shot(kind.shot_axes, shot, player);
            if (has_landed(kind.shot_axes, shot, player)) {
                shot.active = 0;
            }
            draw_shot(platform_, kind.shot_shape, shot);
        }
        draw_segments(platform_, kCross, enemy.x, enemy.y, kind.colour);
    }
}

}  // namespace ledges::game
