#include "game/game.h"

namespace ledges::game {

void Game::draw_frame() {}

}  // namespace ledges::game
