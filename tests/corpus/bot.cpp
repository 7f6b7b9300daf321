#include "tests/corpus/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace ledges::corpus {

namespace {

using game::GameState;
using platform::KeyCode;

constexpr float kWinningKills = 180;
constexpr float kBootsLevel = 40;
constexpr std::size_t kFlyItem = 2;
// From this many kills on the fly item is left lying for the way to the last.
constexpr float kKillsThatKeepTheFlyItem = 120;
constexpr std::size_t kKeysAFrame = Lookahead::kKeysAFrame;

bool present(const game::Enemy& enemy) {
    return enemy.active == 1 && enemy.placed == 1;
}

bool lies_on(float x, float y, const game::Platform& p) {
    return y == p.y - 12 && x >= p.x1 && x <= p.x2;
}

bool standing_at(const GameState& s, float x, float y) {
    return std::any_of(s.platforms.begin(), s.platforms.end(),
                       [x, y](const game::Platform& p) { return lies_on(x, y, p); });
}

// The first x from `x` on, stepping by `dir`, where the row at `y` holds no
// ledge.
float edge_of_row(const GameState& s, float x, float y, float dir) {
    for (int step = 0; step < 1000 && standing_at(s, x, y); ++step) {
        x += dir;
    }
    return x;
}

}  // namespace

// The keys chosen so far and where they leave the player.
class Plan {
  public:
    explicit Plan(const GameState& at)
        : flying_(at.player.fly_on == 1), x_(at.player.x), y_(at.player.y) {}

    float x() const { return x_; }
    float y() const { return y_; }
    bool flying() const { return flying_; }
    std::size_t room() const { return keys_.size() < kKeysAFrame ? kKeysAFrame - keys_.size() : 0; }
    const std::vector<KeyCode>& keys() const { return keys_; }

    void press(const KeyCode& key) {
        if (room() > 0) {
            x_ += key == "6" ? 1.0f : key == "4" ? -1.0f : 0.0f;
            if (flying_) {
                y_ += key == "2" ? 1.0f : key == "8" ? -1.0f : 0.0f;
            }
        }
        keys_.push_back(key);
    }

    // Keeps `keep` slots free for a fire key.
    void walk_to(float x, std::size_t keep = 1) {
        while (x_ != x && room() > keep) {
            press(x < x_ ? "4" : "6");
        }
    }

    void fly_to(float y, std::size_t keep = 1) {
        while (flying_ && y_ != y && room() > keep) {
            press(y < y_ ? "8" : "2");
        }
    }

  private:
    bool flying_;
    float x_;
    float y_;
    std::vector<KeyCode> keys_;
};

namespace {

// The boots lie at (200, 14): a player from x 200 to 209 and y 5 to 18 takes
// them, standing on the start ledge at y 9 too.
constexpr float kBootsBoxBottom = 18;

bool in_boots_box(float x, float y) {
    return x >= 200 && x <= 209 && y >= 5 && y <= kBootsBoxBottom;
}

// A flying player makes for the start ledge's row, where it stands when
// flying ends.
const Box kToTheBoots = {200, 209, 5, kBootsBoxBottom, 9};

}  // namespace

std::vector<KeyCode> Bot::keys_for(const GameState& between) {
    const Lookahead::AtPolling at = look_.at_polling(between);
    // A fall-off frame reads no key: keys now would wait for the next frame.
    if (at.fell_off) {
        return {};
    }
    const GameState& s = at.state;
    Plan plan(s);
    frames_standing_ = standing_at(s, plan.x(), plan.y()) ? frames_standing_ + 1 : 0;
    if (frames_standing_ > 300) {
        wander_dir_ = -wander_dir_;
        frames_standing_ = 0;
    }
    switch (goal_) {
        case Goal::ledge:
            if (!settled_) {
                settle_over_a_ledge(s, plan);
            }
            return plan.keys();
        case Goal::levels:
            walk_levels(s, plan);
            break;
        case Goal::win:
            hunt(s, plan);
            keep_the_win(s, plan);
            break;
    }
    if (chance(400)) {
        flood(plan);
    }
    return plan.keys();
}

// Enemies that die in a few frames first, then the items, then the enemy
// that takes five bullets of a hundred frames each.
void Bot::hunt(const GameState& s, Plan& plan) {
    if (s.counters.kill_count == kWinningKills - 1) {
        go_for_the_last_kill(s, plan);
        return;
    }
    if (const std::optional<std::size_t> enemy = chosen_enemy(s, true)) {
        aim_at(s, plan, *enemy);
        return;
    }
    if (const std::optional<Box> item = chosen_item(s)) {
        if (go_to_box(s, plan, *item)) {
            return;
        }
    }
    if (const std::optional<std::size_t> enemy = chosen_enemy(s, false)) {
        aim_at(s, plan, *enemy);
        return;
    }
    wander(s, plan, 2, true);
}

// With 179 kills, no kill comes before level 40, where the last one is made
// from the boots. The fly item left lying takes the player there at fourteen
// pixels a frame.
void Bot::go_for_the_last_kill(const GameState& s, Plan& plan) {
    const float level = s.counters.level_count;
    if (level == kBootsLevel && (plan.flying() || plan.y() <= kBootsBoxBottom)) {
        if (in_boots_box(plan.x(), plan.y())) {
            make_the_last_kill(s, plan);
        } else {
            go_to_box(s, plan, kToTheBoots);
        }
        return;
    }
    const game::PickupItem& fly = s.pickups[kFlyItem];
    if (!plan.flying() && fly.placed == 1 && plan.y() <= fly.y + 6) {
        go_to_box(s, plan, {fly.x, fly.x + 3, fly.y - 9, fly.y + 6});
        return;
    }
    if (level == kBootsLevel - 1) {
        // Off the bottom where the start ledge of level 40 holds the boots.
        go_to_box(s, plan, {204, 205, 320, 400});
        return;
    }
    if (plan.flying()) {
        plan.fly_to(plan.y() + static_cast<float>(plan.room()), 0);
        return;
    }
    wander(s, plan, 14, true);
}

// The last kill must come in the frame after one whose boots step gave the
// boots, with the player out of the box by then: that frame's end test
// finds the boots offered again.
void Bot::make_the_last_kill(const GameState& s, Plan& plan) {
    const bool boots_taken_now = s.counters.level_count == kBootsLevel && s.boots.placed == 0;
    const std::optional<std::size_t> target = chosen_enemy(s, true);
    for (const KeyCode fire : {"", "a", "d", "w", "x"}) {
        std::vector<KeyCode> keys;
        if (!fire.empty()) {
            keys.push_back(fire);
        }
        if (!boots_taken_now || foresee(s, keys, 0).kills != kWinningKills) {
            continue;
        }
        for (float x = plan.x(); in_boots_box(x, plan.y()); ++x) {
            keys.push_back("6");
        }
        if (allowed(s, foresee(s, keys, 0))) {
            for (const KeyCode& key : keys) {
                plan.press(key);
            }
            return;
        }
    }
    if (target) {
        fire_along(s, plan, *target);
    }
}

void Bot::walk_levels(const GameState& s, Plan& plan) {
    const bool on_boots_level = s.counters.level_count == kBootsLevel;
    // A bullet from x 202 in the boots' box, fired towards rows 14 to 19,
    // crosses the boots' pixels.
    const bool bullet_through_boots = s.bullet.on == 1 && s.bullet.x == 202;
    if (on_boots_level && in_boots_box(plan.x(), plan.y()) && !bullet_through_boots) {
        plan.walk_to(202);
        plan.press(plan.y() + 5 < 14 ? "x" : "w");
        return;
    }
    if (on_boots_level && s.boots.placed == 1 && go_to_box(s, plan, kToTheBoots)) {
        return;
    }
    wander(s, plan, 14, true);
    if (const std::optional<KeyCode> across = fire_across_item(s, plan)) {
        plan.press(*across);
    } else if (chance(10)) {
        static const KeyCode kFire[] = {"a", "d", "w", "x"};
        plan.press(kFire[rng_() % 4]);
    }
}

// A bullet fired now flies over a pick-up's pixels, unless one already does.
std::optional<KeyCode> Bot::fire_across_item(const GameState& s, const Plan& plan) const {
    const float row = plan.y() + 5;
    for (std::size_t k = 0; k < s.pickups.size(); ++k) {
        const game::PickupItem& item = s.pickups[k];
        const float rows = game::PickupKind[k].shape == game::PickupShape::heart ? 6 : 9;
        if (item.placed != 1 || row < item.y - 1 || row > item.y + rows - 1) {
            continue;
        }
        const float dir = item.x < plan.x() ? 1 : 2;
        const bool on_its_way = s.bullet.on == 1 && s.bullet.dir == dir && s.bullet.y == row;
        if (!on_its_way) {
            return KeyCode(dir == 1 ? "a" : "d");
        }
    }
    return std::nullopt;
}

namespace {

// An icy ledge with another one at most a dozen rows below it and under the
// same stretch: sinking brings the two to one row, where the shots act on
// both at once. The stretch is wide enough for the flame to lie on it a while.
std::optional<Box> ice_over_a_ledge(const GameState& s) {
    for (std::size_t i = 1; i < s.platforms.size(); ++i) {
        for (std::size_t j = 1; j < s.platforms.size(); ++j) {
            const game::Platform& ice = s.platforms[i];
            const game::Platform& below = s.platforms[j];
            const float low = std::max(ice.x1, below.x1);
            const float high = std::min(ice.x2, below.x2);
            const float depth = below.y - ice.y;
            if (ice.kind == game::PlatformKind::icy && depth >= 1 && depth <= 12 &&
                high - low >= 60 && ice.y - 12 >= s.player.y) {
                return Box{low + 25, high - 25, ice.y - 12, ice.y - 12};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Settled once it stands in that stretch; it presses nothing more.
void Bot::settle_over_a_ledge(const GameState& s, Plan& plan) {
    const std::optional<Box> stretch = ice_over_a_ledge(s);
    settled_ = stretch && plan.x() >= stretch->x_low && plan.x() <= stretch->x_high &&
               plan.y() == stretch->y_low && standing_at(s, plan.x(), plan.y());
    if (!settled_ && (!stretch || !go_to_box(s, plan, *stretch))) {
        wander(s, plan, 14, true);
    }
}

// Enemies 1 and 2 die in a few frames, enemy 3 takes long: with quick_only
// it is left out.
std::optional<std::size_t> Bot::chosen_enemy(const GameState& s, bool quick_only) const {
    std::optional<std::size_t> best;
    float best_distance = 0;
    for (std::size_t n = 0; n < s.enemies.size(); ++n) {
        if (!present(s.enemies[n]) || (quick_only && n == 2)) {
            continue;
        }
        const float distance = std::fabs(s.enemies[n].x - s.player.x) + (n == 2 ? 1000.0f : 0.0f);
        if (!best || distance < best_distance) {
            best = n;
            best_distance = distance;
        }
    }
    return best;
}

// The boots on their level, else the nearest item; hearts first when hit
// points run low.
std::optional<Box> Bot::chosen_item(const GameState& s) const {
    if (s.counters.level_count == kBootsLevel && s.boots.placed == 1 && s.player.has_boots == 0) {
        return kToTheBoots;
    }
    std::optional<Box> best;
    float best_distance = 0;
    for (std::size_t k = 0; k < s.pickups.size(); ++k) {
        const game::PickupItem& item = s.pickups[k];
        const bool kept = k == kFlyItem && s.counters.kill_count >= kKillsThatKeepTheFlyItem;
        if (item.placed != 1 || kept) {
            continue;
        }
        const bool wanted_first = k == 0 && s.player.hp < 3000;
        const float distance = std::fabs(item.x - s.player.x) - (wanted_first ? 1e6f : 0);
        if (!best || distance < best_distance) {
            best = Box{item.x, item.x + game::PickupKind[k].box_right, item.y - 9, item.y + 6};
            best_distance = distance;
        }
    }
    return best;
}

// False when the box cannot be reached in this level: it lies above the
// player, who cannot fly.
bool Bot::go_to_box(const GameState& s, Plan& plan, const Box& box) {
    const float aim_x = std::round((box.x_low + box.x_high) / 2);
    if (plan.flying()) {
        plan.walk_to(aim_x, plan.room() / 2);
        plan.fly_to(box.fly_y.value_or(std::round((box.y_low + box.y_high) / 2)), 0);
        plan.walk_to(aim_x, 0);
        return true;
    }
    const float y = plan.y();
    if (y > box.y_high) {
        return false;
    }
    const bool above = y < box.y_low;
    const bool standing = standing_at(s, plan.x(), y);
    if (standing && above && standing_at(s, aim_x, y)) {
        // Off the nearer end of the ledge first; back under the box while falling.
        const float left = edge_of_row(s, plan.x(), y, -1);
        const float right = edge_of_row(s, plan.x(), y, 1);
        plan.walk_to(plan.x() - left < right - plan.x() ? left : right, 0);
        return true;
    }
    if (!standing && above) {
        // Land nowhere but in the box: the nearest place towards it that the
        // next frame's fall does not stop on elsewhere.
        const float next_row = y + 1;
        const auto stops_short = [&](float x) {
            const bool in_box = x >= box.x_low && x <= box.x_high && next_row >= box.y_low &&
                                next_row <= box.y_high;
            return standing_at(s, x, next_row) && !in_box;
        };
        std::optional<float> best;
        float x = plan.x();
        const float step = aim_x < x ? -1.0f : 1.0f;
        if (!stops_short(x)) {
            best = x;
        }
        for (std::size_t i = 0; i < plan.room() && x != aim_x; ++i) {
            x += step;
            if (!stops_short(x)) {
                best = x;
            }
        }
        for (float d = 1; !best && d <= static_cast<float>(plan.room()); ++d) {
            if (!stops_short(plan.x() + d)) {
                best = plan.x() + d;
            } else if (!stops_short(plan.x() - d)) {
                best = plan.x() - d;
            }
        }
        plan.walk_to(best.value_or(aim_x), 0);
        return true;
    }
    plan.walk_to(aim_x, 0);
    return true;
}

void Bot::wander(const GameState& s, Plan& plan, float speed, bool down) {
    if (chance(500)) {
        wander_dir_ = -wander_dir_;
    }
    if (plan.flying()) {
        // Down through the levels, and now and then up.
        const float dy = chance(5) ? -3.0f : down ? 2.0f : 0.0f;
        plan.fly_to(plan.y() + dy, 0);
        plan.walk_to(plan.x() + wander_dir_, 0);
        return;
    }
    if (standing_at(s, plan.x(), plan.y())) {
        plan.walk_to(plan.x() + wander_dir_ * speed, 0);
    }
}

void Bot::aim_at(const GameState& s, Plan& plan, std::size_t n) {
    const game::Enemy& enemy = s.enemies[n];
    const bool in_line =
        n < 2 ? plan.x() == enemy.x : plan.x() >= enemy.x && plan.x() <= enemy.x + 10;
    if (!in_line) {
        plan.walk_to(n < 2 ? enemy.x : enemy.x + 5);
    }
    if (n < 2 ? plan.x() == enemy.x : plan.x() >= enemy.x && plan.x() <= enemy.x + 10) {
        fire_at(s, plan, n);
    }
}

// A fire key when one hits in the next frame, else when the bullet in flight
// is not on its way to the enemy.
void Bot::fire_at(const GameState& s, Plan& plan, std::size_t n) {
    const float hp = s.enemies[n].hp;
    if (foresee(s, plan.keys(), n).target_hp < hp) {
        return;
    }
    for (const KeyCode fire : {"w", "x", "a", "d"}) {
        std::vector<KeyCode> keys = plan.keys();
        keys.push_back(fire);
        const NextFrame next = foresee(s, keys, n);
        if (!next.fell_off && next.target_hp < hp && allowed(s, next)) {
            plan.press(fire);
            return;
        }
    }
    const game::Enemy& enemy = s.enemies[n];
    const game::Bullet& bullet = s.bullet;
    const float top = enemy.y;
    const float bottom = n < 2 ? enemy.y + 10 : enemy.y;
    const bool in_line =
        n < 2 ? bullet.x == enemy.x : bullet.x >= enemy.x && bullet.x <= enemy.x + 10;
    const bool on_its_way =
        bullet.on == 1 && in_line &&
        ((bullet.dir == 3 && bullet.y > bottom) || (bullet.dir == 4 && bullet.y < top));
    if (!on_its_way) {
        plan.press(plan.y() + 5 > bottom ? "w" : "x");
    }
}

// A bullet along the player's row towards the enemy, when the row crosses
// it, unless one is on its way.
void Bot::fire_along(const GameState& s, Plan& plan, std::size_t n) {
    const game::Enemy& enemy = s.enemies[n];
    const float row = plan.y() + 5;
    const bool crosses = n < 2 ? row >= enemy.y && row <= enemy.y + 10 : row == enemy.y;
    if (!crosses) {
        return;
    }
    const float dir = enemy.x < plan.x() ? 1 : 2;
    const game::Bullet& bullet = s.bullet;
    const bool on_its_way = bullet.on == 1 && bullet.dir == dir && bullet.y == row &&
                            (dir == 1 ? bullet.x >= enemy.x : bullet.x <= enemy.x + 10);
    if (!on_its_way) {
        plan.press(dir == 1 ? "a" : "d");
    }
}

// The kill count must come to 180 only from 179, on level 40 in the frame
// after the boots were given, with the player out of their box by then.
bool Bot::allowed(const GameState& s, const NextFrame& next) const {
    if (next.kills < kWinningKills) {
        return true;
    }
    return s.counters.kill_count == kWinningKills - 1 && next.kills == kWinningKills &&
           s.counters.level_count == kBootsLevel && s.boots.placed == 0 && next.boots_offered;
}

void Bot::keep_the_win(const GameState& s, Plan& plan) {
    if (s.counters.kill_count >= kWinningKills || allowed(s, foresee(s, plan.keys(), 0))) {
        return;
    }
    for (const KeyCode fire : {"w", "x", "a", "d"}) {
        std::vector<KeyCode> keys = plan.keys();
        keys.push_back(fire);
        if (allowed(s, foresee(s, keys, 0))) {
            plan.press(fire);
            return;
        }
    }
    std::fprintf(stderr, "ledges_replay_bot: cannot keep the win at kill %g\n",
                 s.counters.kill_count);
}

// Keys past the fifteenth are dropped; those that enter and do nothing still
// take their polls.
void Bot::flood(Plan& plan) {
    static const KeyCode kIdle[] = {"5", "A", "W", " ", KeyCode("\0\x48", 2), "z"};
    const std::size_t total = 16 + rng_() % 8;
    while (plan.keys().size() < total) {
        plan.press(kIdle[rng_() % std::size(kIdle)]);
    }
}

Bot::NextFrame Bot::foresee(const GameState& s, const std::vector<KeyCode>& keys,
                            std::size_t target) {
    const GameState after = look_.after_keys(s, keys);
    const Lookahead::AtPolling next = look_.at_polling(after);
    return {next.fell_off, next.state.enemies[target].hp, next.state.counters.kill_count,
            next.state.boots.placed == 1};
}

}  // namespace ledges::corpus
