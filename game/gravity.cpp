#include "game/game.h"

namespace ledges::game {

namespace {
constexpr float kRightEdge = 611;
constexpr float kRightWrapX = 1;
constexpr float kLeftEdge = -11;
constexpr float kLeftWrapX = 600;
constexpr float kBottomEdge = 312;
constexpr float kNewLevelY = 1;
}  // namespace

// The flag read here is the one the previous frame's ground tests left.
void Game::apply_gravity() {
    if (state.player.fly_on == 1) {
        return;
    }
    if (state.player.on_ground == 0) {
        state.player.y += 1;
    }
}

// Clears the flag when x lies outside the span of any one platform, whatever
// the heights; inside every span the flag keeps its value.
void Game::reset_ground_flag() {
    Player& player = state.player;
    for (const Platform& p : state.platforms) {
        if (player.x < p.x1) {
            player.on_ground = 0;
        }
    }
    for (const Platform& p : state.platforms) {
        if (player.x > p.x2) {
            player.on_ground = 0;
        }
    }
}

bool Game::apply_screen_edges() {
    Player& player = state.player;
    if (player.x > kRightEdge) {
        player.x = kRightWrapX;
    }
    if (player.x < kLeftEdge) {
        player.x = kLeftWrapX;
    }
    if (player.y > kBottomEdge) {
        player.y = kNewLevelY;
        // Only present enemies follow the player to the top.
        for (Enemy& enemy : state.enemies) {
            if (enemy.active == 1) {
                enemy.y = kNewLevelY;
            }
        }
        return true;
    }
    return false;
}

}  // namespace ledges::game
