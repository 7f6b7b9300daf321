#include "tests/corpus/lookahead.h"

#include <algorithm>

namespace ledges::corpus {

// The frame's steps without its drawing of the frame start, its end test and
// its polling: none of them changes what the polling finds, save the
// player's colour.
Lookahead::AtPolling Lookahead::at_polling(const game::GameState& between) {
    game::Game& g = game_;
    g.state = between;
    g.apply_shot_damage();
    g.apply_gravity();
    g.reset_ground_flag();
    g.stand_on_platforms();
    g.scorch_platforms();
    g.sink_platforms();
    if (g.apply_screen_edges()) {
        return {g.state, true};
    }
    g.update_enemies();
    g.update_bullet();
    g.update_pickups();
    g.update_power_timers();
    g.update_boots();
    return {g.state, false};
}

game::GameState Lookahead::after_keys(const game::GameState& at_polling,
                                      const std::vector<platform::KeyCode>& keys) {
    game_.state = at_polling;
    const std::size_t entering = std::min(keys.size(), kKeysAFrame);
    for (std::size_t i = 0; i < entering; ++i) {
        game_.handle_key(keys[i]);
    }
    return game_.state;
}

}  // namespace ledges::corpus
