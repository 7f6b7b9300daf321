#pragma once

#include <string>

#include "game/game.h"
#include "tools/replay_run.h"

namespace ledges::game::testing {

// Every number of the state in one text, for comparing whole states: two
// states give the same text when all their numbers are equal.
inline std::string numbers_of(const GameState& state) {
    return replay::trace_line({0, replay::FrameEnded::poll, 0, state});
}

}  // namespace ledges::game::testing
