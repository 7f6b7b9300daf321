#include "game/game.h"

namespace ledges::game {

void Game::update_bullet() {}

}  // namespace ledges::game
