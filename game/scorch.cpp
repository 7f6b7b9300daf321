#include "game/contact.h"
#include "game/game.h"

namespace ledges::game {
namespace {

constexpr int kFlameShot = 1;
static_assert(EnemyKind[kFlameShot].platform_effect == PlatformEffect::scorch);

// The count passes this before a platform changes.
constexpr float kScorchThreshold = 200;

}  // namespace

// The flame counts whether or not it is in flight, and the one count is
// shared by all fourteen platforms and carried across levels.
void Game::scorch_platforms() {
    float& ticks = state.counters.scorch_ticks;
    visit_platforms_under(state.shots[kFlameShot], state.platforms, 0, [&](Platform& platform) {
        ticks += 1;
        // Each step sees the one before it, so one contact changes a kind
        // at most once, and a burning platform only resets the count.
        if (ticks > kScorchThreshold && platform.kind == PlatformKind::icy) {
            platform.kind = PlatformKind::plain;
            ticks = 0;
        }
        if (ticks > kScorchThreshold && platform.kind == PlatformKind::plain) {
            platform.kind = PlatformKind::burning;
            ticks = 0;
        }
        if (ticks > kScorchThreshold) {
            ticks = 0;
        }
    });
}

}  // namespace ledges::game
