#include "game/game.h"

namespace ledges::game {

void Game::stand_on_platforms() {}

}  // namespace ledges::game
