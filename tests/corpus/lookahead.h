#pragma once

// What the next frame will do, worked out on a game of its own: the steps of
// a frame run on a copy of the state, on a scratch platform.
//
// Everything that was present before comes out exactly as in the real run;
// only what is absent rolls its spawn on the scratch platform's clock, so a
// new enemy or pick-up of the real run is not foreseen.

#include <vector>

#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace ledges::corpus {

class Lookahead {
  public:
    // The queue holds 16 slots and drops a key that arrives while 15 wait.
    static constexpr std::size_t kKeysAFrame = 15;

    struct AtPolling {
        game::GameState state;
        bool fell_off;
    };

    Lookahead() : game_(platform_) {}
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // The state as the next frame's polling finds it, from the state between
    // two frames; after a fall-off, the state as the level start finds it.
    AtPolling at_polling(const game::GameState& between);

    // The state once the polling has acted on the keys that enter the empty
    // queue: the first kKeysAFrame of them.
    game::GameState after_keys(const game::GameState& at_polling,
                               const std::vector<platform::KeyCode>& keys);

  private:
    platform::HeadlessPlatform platform_;
    game::Game game_;
};

}  // namespace ledges::corpus
