#include <array>

#include "game/contact.h"
#include "game/game.h"
#include "game/segments.h"

namespace ledges::game {
namespace {

// The boots are offered for the whole of the level at which the counter
// stands at 40; at 41 the counter goes back to 1.
constexpr float kOfferLevel = 40;
constexpr float kCycleEnd = 41;

// Just above platform 0 and inside its span.
constexpr float kBootsX = 200;
constexpr float kBootsY = 14;
constexpr int kBootsColour = 1;

// Catch box: the heart's, except that its bottom bound is y + 4.
constexpr float kBoxRight = 9;
constexpr float kBoxBottom = 4;

constexpr std::array<Segment, 4> kBoot = {{
    {0, 0, 0, 4},
    {1, 0, 1, 4},
    {0, 4, 4, 4},
    {0, 5, 4, 5},
}};

}  // namespace

void Game::update_boots() {
    BootsItem& boots = state.boots;
    float& level = state.counters.level_count;
    if (level == kOfferLevel) {
        boots.on = 1;
    }
    if (level == kCycleEnd) {
        boots.on = 0;
        level = 1;
        boots.placed = 0;
    }
    if (boots.on != 1) {
        return;
    }
    if (boots.placed != 1) {
        boots.x = kBootsX;
        boots.y = kBootsY;
        boots.placed = 1;
    }
    // Taking them does not end the offer: the next frame of the level offers
    // and places them again.
    Player& player = state.player;
    if (in_catch_box(player.x, player.y, boots.x, boots.y, kBoxRight, kBoxBottom)) {
        player.has_boots = 1;
        boots.on = 0;
        boots.placed = 0;
    }
    draw_segments(platform_, kBoot, boots.x, boots.y, kBootsColour);
}

}  // namespace ledges::game
