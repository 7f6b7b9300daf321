#pragma once

// A player for the headless game that chooses the keys of each frame's
// polling from the state the frame left, for writing the key scripts of the
// recorded replays.
//
// Goals:
// - win: hunts the enemies until the kill count stands at 179, taking the
//   pick-ups on the way and flying while it can; then it flies down to
//   level 40 on a fly item it left lying, and makes the last kill from the
//   boots on the start ledge, in the frame after one that gave it the boots.
// - levels: walks off every ledge, fires now and then and across pick-ups,
//   and takes the boots.
// - ledge: walks as levels does until it stands on an icy ledge with another
//   ledge a few rows below, then presses nothing more, so that the enemies'
//   shots scorch the ledge under it and sink it onto the other.
// win and levels flood the key queue now and then.

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "game/game.h"
#include "tests/corpus/lookahead.h"

namespace ledges::corpus {

enum class Goal { win, levels, ledge };

// A range of places for the player: x_low <= x <= x_high, y_low <= y <= y_high;
// a flying player makes for fly_y, else for the middle row.
struct Box {
    float x_low, x_high, y_low, y_high;
    std::optional<float> fly_y = std::nullopt;
};

class Plan;

class Bot {
  public:
    Bot(Goal goal, std::uint32_t seed) : goal_(goal), rng_(seed) {}

    // The keys for the next frame's polling, from the state between frames.
    std::vector<platform::KeyCode> keys_for(const game::GameState& between);

  private:
    // What the next frame would do with these keys pressed now.
    struct NextFrame {
        bool fell_off;
        float target_hp;
        float kills;
        bool boots_offered;  // placed and not taken
    };
    void hunt(const game::GameState& s, Plan& plan);
    void go_for_the_last_kill(const game::GameState& s, Plan& plan);
    void make_the_last_kill(const game::GameState& s, Plan& plan);
    void walk_levels(const game::GameState& s, Plan& plan);
    void settle_over_a_ledge(const game::GameState& s, Plan& plan);
    bool go_to_box(const game::GameState& s, Plan& plan, const Box& box);
    void wander(const game::GameState& s, Plan& plan, float speed, bool down);
    void aim_at(const game::GameState& s, Plan& plan, std::size_t n);
    void fire_at(const game::GameState& s, Plan& plan, std::size_t n);
    void fire_along(const game::GameState& s, Plan& plan, std::size_t n);
    void keep_the_win(const game::GameState& s, Plan& plan);
    bool allowed(const game::GameState& s, const NextFrame& next) const;
    void flood(Plan& plan);
    std::optional<platform::KeyCode> fire_across_item(const game::GameState& s,
                                                      const Plan& plan) const;
    NextFrame foresee(const game::GameState& s, const std::vector<platform::KeyCode>& keys,
                      std::size_t target);
    std::optional<std::size_t> chosen_enemy(const game::GameState& s, bool quick_only) const;
    std::optional<Box> chosen_item(const game::GameState& s) const;

    bool chance(unsigned one_in) { return rng_() % one_in == 0; }

    Goal goal_;
    std::mt19937 rng_;
    Lookahead look_;
    float wander_dir_ = 1;
    bool settled_ = false;
    std::uint64_t frames_standing_ = 0;
};

}  // namespace ledges::corpus
