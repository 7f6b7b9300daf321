#include "game/game.h"

namespace ledges::game {

void Game::start_level() {}

}  // namespace ledges::game
