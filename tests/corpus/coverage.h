#pragma once

// What a replay goes through, counted from the states between its frames:
// for telling which rules of the game a recorded replay exercises.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/game.h"
#include "tools/key_script.h"
#include "tools/replay_run.h"

namespace ledges::corpus {

struct Coverage {
    std::uint64_t frames = 0;
    replay::FrameEnded ended = replay::FrameEnded::poll;
    std::uint64_t level_starts = 0;
    float highest_level = 0;
    std::uint64_t cycles = 0;  // level counts that went back to 1
    std::optional<std::uint64_t> boots_taken_at;
    std::array<std::uint64_t, 3> kills{};
    std::uint64_t hits_on_absent = 0;  // bullet hits on enemies not there
    std::array<std::uint64_t, 3> taken{};
    std::uint64_t flying_frames = 0;
    std::uint64_t flown_up = 0;    // frames that ended higher, flying
    std::uint64_t flown_down = 0;  // frames that ended lower by keys, flying
    std::uint64_t shielded_frames = 0;
    std::uint64_t shots_taken = 0;     // frames that cost hit points to shots
    std::uint64_t shots_shielded = 0;  // frames a shot lay on the shielded player
    std::uint64_t burn_losses = 0;
    std::uint64_t slide_steps = 0;
    std::uint64_t icy_to_plain = 0;
    std::uint64_t plain_to_burning = 0;
    std::uint64_t sinks = 0;
    std::uint64_t floods = 0;  // frames of more than 15 keys
    std::uint64_t keys = 0;

    // One line of what was reached.
    std::string summary() const;
};

class CoverageCount {
  public:
    CoverageCount(const game::GameState& start, const replay::KeyScript& script)
        : before_(start), script_(script) {}

    void add(const replay::FrameRecord& record);
    const Coverage& coverage() const { return coverage_; }

  private:
    void count_level(const replay::FrameRecord& record);
    void count_enemies(const game::GameState& s);
    void count_player(const game::GameState& s, bool fell_off);
    void count_platforms(const game::GameState& s);

    game::GameState before_;
    bool level_started_ = false;  // the frame before was a fall-off
    const replay::KeyScript& script_;
    Coverage coverage_;
};

}  // namespace ledges::corpus
