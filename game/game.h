#pragma once

#include <array>

#include "platform/platform.h"

namespace ledges::game {

// Every number of the game is a float holding a whole number, and every test
// on one is exact.

// One horizontal line from (x1, y) to (x2, y), both ends included.
struct Platform {
    float y = 0;
    float x1 = 0;
    float x2 = 0;
    float len = 0;
    float kind = 0;
};

struct PlatformKind {
    static constexpr float plain = 0;
    static constexpr float icy = 1;
    static constexpr float burning = 2;
};

// An X of 11x11 pixels with its top-left corner at (x, y). `active` holds the
// spawn roll itself: the enemy is present exactly while it equals 1.
struct Enemy {
    float active = 0;
    float placed = 0;
    float hp = 0;
    float x = 0;
    float y = 0;
};

struct EnemyShot {
    float x = 0;
    float y = 0;
    float active = 0;
};

// dir: 1 left, 2 right, 3 up, 4 down.
struct Bullet {
    float on = 0;
    float dir = 0;
    float x = 0;
    float y = 0;
};

struct PickupItem {
    float active = 0;
    float placed = 0;
    float x = 0;
    float y = 0;
};

struct BootsItem {
    float on = 0;
    float placed = 0;
    float x = 0;
    float y = 0;
};

// The head's left edge is at x, the body spans x - 3 to x + 6, the top of the
// head is at y and the feet at y + 12.
struct Player {
    float x = 0;
    float y = 0;
    float hp = 0;
    float colour = 0;
    float on_ground = 0;
    float slide_dir = 0;  // 1 left, 2 right, 0 none
    float slide_ticks = 0;
    float burn_ticks = 0;
    float shield_on = 0;
    float shield_ticks = 0;
    float fly_on = 0;
    float fly_ticks = 0;
    float has_boots = 0;
};

struct GameCounters {
    float level_count = 0;
    float kill_count = 0;
    float scorch_ticks = 0;
    float sink_latch = 0;
    float sink_ticks = 0;
    float idle_polls = 0;
    platform::KeyCode last_key;
};

struct GameState {
    std::array<Platform, 14> platforms{};
    std::array<Enemy, 3> enemies{};
    std::array<EnemyShot, 3> shots{};
    Bullet bullet{};
    std::array<PickupItem, 3> pickups{};
    BootsItem boots{};
    Player player{};
    GameCounters counters{};
};

enum class ShotShape { pixel, flame, circle };
enum class ShotAxes { x_only, y_then_x };
enum class PlatformEffect { none, scorch, sink };

struct EnemyConstants {
    float spawn_odds;
    float start_hp;
    float target_offset;
    int colour;
    ShotShape shot_shape;
    ShotAxes shot_axes;
    float shot_damage;
    PlatformEffect platform_effect;
};

// Row n holds the constants of enemies[n] and shots[n].
inline constexpr std::array<EnemyConstants, 3> EnemyKind = {{
    {200, 3, 0, 14, ShotShape::pixel, ShotAxes::x_only, 3, PlatformEffect::none},
    {1000, 3, 0, 4, ShotShape::flame, ShotAxes::x_only, 5, PlatformEffect::scorch},
    {800, 5, -100, 5, ShotShape::circle, ShotAxes::y_then_x, 8, PlatformEffect::sink},
}};

enum class PickupShape { heart, three_bars };
enum class PickupEffect { add_hit_points, shield, fly };

struct PickupConstants {
    int colour;
    PickupShape shape;
    float box_right;
    PickupEffect effect;
};

// Row k holds the constants of pickups[k]: heart, shield, fly.
inline constexpr std::array<PickupConstants, 3> PickupKind = {{
    {12, PickupShape::heart, 9, PickupEffect::add_hit_points},
    {14, PickupShape::heart, 9, PickupEffect::shield},
    {6, PickupShape::three_bars, 3, PickupEffect::fly},
}};

enum class End { loss, win };

// How a frame ended: after its keyboard polling, or early because the player
// fell below the bottom of the page and a new level has to start.
enum class FrameEnd { polled, fell_off };

// The game: one GameState and the steps that work on it in place. Each step
// is a member without arguments, so a test can set any field, call one step
// and look at the fields and the page.
class Game {
  public:
    explicit Game(platform::Platform& platform) : platform_(platform) {}

    GameState state;

    // Start-up, the level start and the frame loop; never returns.
    [[noreturn]] void game_main();
    void start_game();
    void start_level();
    FrameEnd run_frame();

    // The fifteen steps of a frame, in the order run_frame calls them.
    void draw_frame();
    void apply_shot_damage();
    void apply_gravity();
    void reset_ground_flag();
    void stand_on_platforms();
    void scorch_platforms();
    void sink_platforms();
    bool apply_screen_edges();  // true when the player fell off the bottom
    void update_enemies();
    void update_bullet();
    void update_pickups();
    void update_power_timers();
    void update_boots();
    void check_end();
    void poll_keyboard();

    void handle_key(const platform::KeyCode& key);
    [[noreturn]] void show_end_screen(End end);

    // A random integer below n, after its own reseed from the clock.
    float random_below(float n);

  private:
    platform::Platform& platform_;
};

}  // namespace ledges::game
