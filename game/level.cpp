#include <cstddef>

#include "game/game.h"

namespace ledges::game {

namespace {
constexpr float kStartPlatformY = 21;
constexpr float kStartPlatformX1 = 150;
constexpr float kStartPlatformX2 = 250;
constexpr float kRandomYBelow = 300;
constexpr float kRandomX1Below = 500;
constexpr float kRandomLenBelow = 300;
constexpr float kRandomKindBelow = 2;  // plain or icy; only scorching makes fire
}  // namespace

// Only the platforms and the level count change here: everything else, the
// player's place included, carries over into the new level.
void Game::start_level() {
    platform_.clear_screen();
    state.counters.level_count += 1;

    Platform& start = state.platforms[0];
    start.y = kStartPlatformY;
    start.x1 = kStartPlatformX1;
    start.x2 = kStartPlatformX2;
    start.kind = PlatformKind::plain;

    // 52 draws in this order, each with its own clock read and reseed; the
    // layout depends on the order because every reseed keeps the low bits of
    // the draw before it.
    for (std::size_t i = 1; i < state.platforms.size(); ++i) {
        Platform& p = state.platforms[i];
        p.y = random_below(kRandomYBelow);
        p.x1 = random_below(kRandomX1Below);
        p.len = random_below(kRandomLenBelow);
        p.kind = random_below(kRandomKindBelow);
    }
    for (std::size_t i = 1; i < state.platforms.size(); ++i) {
        Platform& p = state.platforms[i];
        p.x2 = p.x1 + p.len;
    }
}

}  // namespace ledges::game
