#include "game/game.h"

namespace ledges::game {

void Game::update_boots() {}

}  // namespace ledges::game
