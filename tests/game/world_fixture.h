#pragma once

// A game on a headless platform for the tests of the world's steps, with the
// helpers they share: a search for the clock start and generator state that
// make the random integers come out as a test needs, and a look at the page.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace ledges::game::testing {

// The steps under test make no polls, so the clock stands still at
// start_time while they run and every draw of a step reseeds from the same
// reading.
struct World {
    explicit World(double start_time = 0,
                   std::uint32_t generator = platform::RandomGenerator::kStartState,
                   double poll_us = 0)
        : platform(start_time, poll_us), game(platform) {
        platform.random().set_state(generator);
    }

    int pixel(int x, int y) const { return platform.page().pixel(x, y); }
    void clear_page() { platform.clear_screen(); }

    platform::HeadlessPlatform platform;
    Game game;
    GameState& state = game.state;
};

struct PlacedPlatform {
    std::size_t index;
    Platform platform;
};

// Every platform not named lies far below the page, out of reach.
void lay_out(World& world, const std::vector<PlacedPlatform>& placed);

// One random integer a test needs: below `n`, and accepted by `wanted`.
struct Draw {
    float n;
    std::function<bool(float)> wanted;
};

inline Draw draw_equal(float n, float value) {
    return {n, [value](float v) { return v == value; }};
}
inline Draw draw_other_than(float n, float value) {
    return {n, [value](float v) { return v != value; }};
}
inline Draw draw_at_least(float n, float value) {
    return {n, [value](float v) { return v >= value; }};
}
inline Draw draw_any(float n) {
    return {n, [](float) { return true; }};
}

// A clock start and generator state under which the draws come out as
// wanted, one after the other, and the values they give.
struct RandomSetup {
    double start_time = 0;
    std::uint32_t generator = 0;
    std::vector<float> values;

    World make_world() const { return World(start_time, generator); }
};

// Takes the next random integer below n, as a step would.
using NextDraw = std::function<float(float n)>;

// Tries the clock's ticks from midnight on, each with all 256 values of the
// generator's low byte that a reseed keeps, until `wanted` accepts the draws
// it takes; fails the test when none does.
RandomSetup find_random_setup(const std::function<bool(const NextDraw&)>& wanted);

// The same for a fixed list of draws.
RandomSetup find_draws(const std::vector<Draw>& draws);

// Compares the rectangle at (x0, y0) that `rows` covers with the page: one
// string a row, '.' for colour 0, a hex digit for a colour.
::testing::AssertionResult page_shows(const World& world, int x0, int y0,
                                      const std::vector<std::string>& rows);

// Pixels of the page not in colour 0.
int lit_pixels(const World& world);

}  // namespace ledges::game::testing
