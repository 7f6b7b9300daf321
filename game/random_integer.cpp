#include "game/game.h"

namespace ledges::game {

float Game::random_below(float) {
    return 0;
}

}  // namespace ledges::game
