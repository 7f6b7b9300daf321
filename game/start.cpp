#include "game/game.h"

namespace ledges::game {

namespace {
constexpr float kStartHitPoints = 9000;
// One pixel above the standing height of platform 0, inside its span.
constexpr float kStartX = 200;
constexpr float kStartY = 8;
}  // namespace

// Every other field keeps the zero it was made with; the first level start
// follows at once.
void Game::start_game() {
    platform_.set_screen_mode(platform::kMode640x350);
    state.player.hp = kStartHitPoints;
    state.player.x = kStartX;
    state.player.y = kStartY;
}

}  // namespace ledges::game
