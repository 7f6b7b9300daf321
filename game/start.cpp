#include "game/game.h"

namespace ledges::game {

void Game::start_game() {}

}  // namespace ledges::game
