#include <cmath>

#include "game/game.h"

namespace ledges::game {

// Every draw reseeds from the clock first, so draws within one clock tick
// differ only through the generator's low bits that the reseed keeps.
float Game::random_below(float n) {
    platform_.seed_random(platform_.seconds_since_midnight());
    const double r = platform_.next_random();
    // r carries 24 significant bits and n at most 24, so the double product is
    // exact; the float conversion then rounds it to nearest, ties to even,
    // before the floor. For n = 2 this is r + r.
    return std::floor(static_cast<float>(r * static_cast<double>(n)));
}

}  // namespace ledges::game
