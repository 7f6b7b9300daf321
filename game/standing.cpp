#include "game/contact.h"
#include "game/game.h"

namespace ledges::game {

namespace {
constexpr float kSlideSteps = 10;
constexpr float kBurnContactsPerHitPoint = 6;
}  // namespace

// Every platform is visited once, in index order, against the player as the
// earlier visits left it: a slide step moves x before the later platforms are
// tested, and overlapping platforms each act.
void Game::stand_on_platforms() {
    Player& player = state.player;
    for (const Platform& p : state.platforms) {
        if (!lies_on(player.x, player.y, p)) {
            continue;
        }
        player.on_ground = 1;
        if (p.kind == PlatformKind::icy) {
            if (player.slide_dir == 1) {
                player.x -= 1;
                player.slide_ticks += 1;
            }
            if (player.slide_dir == 2) {
                player.x += 1;
                player.slide_ticks += 1;
            }
            // Runs on every icy contact, also when nothing slid.
            if (player.slide_ticks == kSlideSteps) {
                player.slide_dir = 0;
                player.slide_ticks = 0;
            }
        }
        if (player.has_boots == 0 && p.kind == PlatformKind::burning) {
            player.burn_ticks += 1;
            if (player.burn_ticks == kBurnContactsPerHitPoint) {
                player.hp -= 1;
                player.burn_ticks = 0;
            }
        }
    }
}

}  // namespace ledges::game
