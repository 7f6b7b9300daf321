#include "game/contact.h"
#include "game/game.h"

namespace ledges::game {
namespace {

constexpr int kCircleShot = 2;
static_assert(EnemyKind[kCircleShot].platform_effect == PlatformEffect::sink);

// The contact that brings the count to this clears the latch and pushes
// nothing; the next one pushes.
constexpr float kContactsPerPush = 50;

}  // namespace

// The circle counts whether or not it is in flight; latch and count are
// shared by platforms 1 to 13 and carried across levels. Platform 0 never
// sinks.
void Game::sink_platforms() {
    GameCounters& counters = state.counters;
    visit_platforms_under(state.shots[kCircleShot], state.platforms, 1, [&](Platform& platform) {
        if (counters.sink_latch != 1) {
            counters.sink_latch = 1;
            platform.y += 1;
        }
        counters.sink_ticks += 1;
        if (counters.sink_ticks == kContactsPerPush) {
            counters.sink_latch = 0;
            counters.sink_ticks = 0;
        }
    });
}

}  // namespace ledges::game
