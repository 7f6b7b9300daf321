#include <array>
#include <cstddef>
#include <span>

#include "game/contact.h"
#include "game/game.h"
#include "game/segments.h"

namespace ledges::game {
namespace {

// An absent item rolls below this every frame and appears on exactly 1.
constexpr float kSpawnOdds = 7000;
constexpr float kXRange = 500;
// The y is drawn below 300 again and again until it is at least 200.
constexpr float kYRange = 300;
constexpr float kLowestY = 200;

// The catch box reaches down to y + 6; its right bound is the kind's.
constexpr float kBoxBottom = 6;

constexpr float kHeartHitPoints = 1000;

constexpr float kShieldFrames = 2500;
constexpr float kFlyFrames = 4500;

constexpr std::array<Segment, 9> kHeart = {{
    {0, 0, 3, 0},
    {6, 0, 9, 0},
    {0, 1, 3, 1},
    {6, 1, 9, 1},
    {0, 2, 3, 2},
    {6, 2, 9, 2},
    {2, 3, 8, 3},
    {3, 4, 7, 4},
    {4, 5, 6, 5},
}};

constexpr std::array<Segment, 3> kThreeBars = {{
    {0, 0, 0, 6},
    {1, 0, 1, 8},
    {2, 0, 2, 6},
}};

std::span<const Segment> segments_of(PickupShape shape) {
    switch (shape) {
        case PickupShape::heart:
            return kHeart;
        case PickupShape::three_bars:
            return kThreeBars;
    }
    return {};
}

void apply_effect(PickupEffect effect, Player& player) {
    switch (effect) {
        case PickupEffect::add_hit_points:
            player.hp += kHeartHitPoints;
            break;
        case PickupEffect::shield:
            player.shield_on = 1;
            break;
        case PickupEffect::fly:
            player.fly_on = 1;
            break;
    }
}

// Taking the item again while its mode is on leaves the count running, so the
// mode still ends at the limit counted from the first pick-up.
void count_mode_frame(float& on, float& ticks, float limit) {
    if (on != 1) {
        return;
    }
    ticks += 1;
    if (ticks == limit) {
        ticks = 0;
        on = 0;
    }
}

}  // namespace

void Game::update_pickups() {
    Player& player = state.player;
    for (std::size_t k = 0; k < PickupKind.size(); ++k) {
        const PickupConstants& kind = PickupKind[k];
        PickupItem& item = state.pickups[k];

        // The roll is gated by placed, not by active, and stored as it comes.
        if (item.placed != 1) {
            item.active = random_below(kSpawnOdds);
        }
        if (item.active != 1) {
            continue;
        }
        // Every draw of y is a random integer of its own; x is drawn once.
        if (item.placed != 1) {
            item.x = random_below(kXRange);
            do {
                item.y = random_below(kYRange);
            } while (item.y < kLowestY);
            item.placed = 1;
        }

        if (in_catch_box(player.x, player.y, item.x, item.y, kind.box_right, kBoxBottom)) {
            apply_effect(kind.effect, player);
            item.active = 0;
            item.placed = 0;
        }
        // Drawn in the frame of its taking too.
        draw_segments(platform_, segments_of(kind.shape), item.x, item.y, kind.colour);
    }
}

void Game::update_power_timers() {
    Player& player = state.player;
    count_mode_frame(player.shield_on, player.shield_ticks, kShieldFrames);
    count_mode_frame(player.fly_on, player.fly_ticks, kFlyFrames);
}

}  // namespace ledges::game
