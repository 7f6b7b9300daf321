#include "game/game.h"

namespace ledges::game {

void Game::sink_platforms() {}

}  // namespace ledges::game
