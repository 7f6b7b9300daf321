#include "game/game.h"

namespace ledges::game {

void Game::scorch_platforms() {}

}  // namespace ledges::game
