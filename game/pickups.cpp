#include "game/game.h"

namespace ledges::game {

void Game::update_pickups() {}

void Game::update_power_timers() {}

}  // namespace ledges::game
