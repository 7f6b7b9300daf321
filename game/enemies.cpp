#include "game/game.h"

namespace ledges::game {

void Game::apply_shot_damage() {}

void Game::update_enemies() {}

}  // namespace ledges::game
