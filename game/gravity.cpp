#include "game/game.h"

namespace ledges::game {

void Game::apply_gravity() {}

void Game::reset_ground_flag() {}

bool Game::apply_screen_edges() {
    return false;
}

}  // namespace ledges::game
