/*
 * Counts, frame by frame, which rules of the game a replay exercised, by comparing each frame's
 * recorded state with the state kept from the frame before. CoverageCount::add is the single entry
 * point. It adds up the script's keys and floods, then runs the player, enemy, platform and level
 * counts, and only then overwrites before_, so every count compares against the previous frame.
 * count_level runs last and sets level_started_, so the player and platform counts see the flag
 * left by the previous frame's fall-off. summary turns the totals into one line.
 */
#include "tests/corpus/coverage.h"

#include <algorithm>
#include <sstream>

namespace ledges::corpus {

namespace {

// A frame whose script gives more than this many keys counts as a flood; it is the same room as
// Lookahead::kKeysAFrame, the keys one frame can enter.
constexpr std::size_t kQueueRoom = 15;

// Joins the counts with slashes in index order, e.g. {2, 0, 1} gives "2/0/1"; an empty range gives
// an empty string.
template <typename Counts>
std::string counts_text(const Counts& counts) {
    std::string text;
    for (const auto count : counts) {
        text += (text.empty() ? "" : "/") + std::to_string(count);
    }
    return text;
}

}  // namespace

// The end reads "no end" while the last frame only polled, else "ended in a" followed by win or
// loss; the kill and pick-up arrays print slash-joined, in the order their labels give.
std::string Coverage::summary() const {
    std::ostringstream out;
    out << frames << " frames, " << (ended == replay::FrameEnded::poll ? "no end" : "ended in a ")
        << (ended == replay::FrameEnded::win    ? "win"
            : ended == replay::FrameEnded::loss ? "loss"
                                                : "")
        << "; " << level_starts << " level starts, level " << highest_level << " at most, "
        << cycles << " cycles back to 1, boots "
        << (boots_taken_at ? "taken at frame " + std::to_string(*boots_taken_at) : "not taken")
        << "; kills " << counts_text(kills) << " (pixel/flame/circle), " << hits_on_absent
        << " hits on absent enemies; taken " << counts_text(taken) << " (heart/shield/fly); "
        << flying_frames << " frames flying (" << flown_up << " up, " << flown_down << " down), "
        << shielded_frames << " shielded; " << shots_taken << " frames shot, " << shots_shielded
        << " shielded from shots, " << burn_losses << " burns, " << slide_steps << " slide steps; "
        << icy_to_plain << " icy to plain, " << plain_to_burning << " plain to burning, " << sinks
        << " sinks; " << keys << " keys, " << floods << " floods";
    return out.str();
}

// Must be called once per frame, in frame order: each count compares with the state from the
// previous call, or with the start state on the first call.
void CoverageCount::add(const replay::FrameRecord& record) {
    const game::GameState& s = record.state;
    ++coverage_.frames;
    coverage_.ended = record.ended;
    const std::uint64_t keys = script_.keys_for(record.frame).written();
    coverage_.keys += keys;
    // Sixteen keys in a frame add one flood; fifteen add none.
    coverage_.floods += keys > kQueueRoom ? 1 : 0;
    // A fall-off in this frame tells count_player that this frame's change in y is not a flight
    // step.
    count_player(s, record.ended == replay::FrameEnded::falloff);
    count_enemies(s);
    count_platforms(s);
    count_level(record);
    // Saved only after every count, so that all of them compare against the same previous frame.
    before_ = s;
}

void CoverageCount::count_level(const replay::FrameRecord& record) {
    const game::GameState& s = record.state;
    coverage_.highest_level = std::max(coverage_.highest_level, s.counters.level_count);
    // A level count lower than last frame's, e.g. 7 followed by 1, is one cycle. A later 0-to-1
    // change of has_boots overwrites the frame recorded by an earlier one.
    coverage_.cycles += s.counters.level_count < before_.counters.level_count ? 1 : 0;
    if (s.player.has_boots == 1 && before_.player.has_boots == 0) {
        coverage_.boots_taken_at = record.frame;
    }
    // Kept for the next frame: after a fall-off, the next frame is a level start, and its platform
    // and flight changes are not counted.
    level_started_ = record.ended == replay::FrameEnded::falloff;
    coverage_.level_starts += level_started_ ? 1 : 0;
}

void CoverageCount::count_enemies(const game::GameState& s) {
    // Indexes before_ with the current state's indices, so the arrays must keep their size from
    // frame to frame. A kill is placed going from 1 to 0; a hit on an absent enemy is hp falling
    // while placed is not 1 both before and after.
    for (std::size_t n = 0; n < s.enemies.size(); ++n) {
        const game::Enemy& was = before_.enemies[n];
        const game::Enemy& is = s.enemies[n];
        coverage_.kills[n] += was.placed == 1 && is.placed == 0 ? 1 : 0;
        coverage_.hits_on_absent += was.placed != 1 && is.placed != 1 && is.hp < was.hp ? 1 : 0;
    }
    for (std::size_t k = 0; k < s.pickups.size(); ++k) {
        coverage_.taken[k] += before_.pickups[k].placed == 1 && s.pickups[k].placed == 0 ? 1 : 0;
    }
}

// The damage step of a frame compares the shots with the player as the last
// frame left them.
void CoverageCount::count_player(const game::GameState& s, bool fell_off) {
    const game::Player& was = before_.player;
    const game::Player& is = s.player;
    bool shot = false;
    // A shot hits when its position equals the player's position from the previous frame. The
    // shield state from that frame decides whether the hit counts as taken or as shielded.
    for (const game::EnemyShot& each : before_.shots) {
        shot = shot || (each.x == was.x && each.y == was.y);
    }
    coverage_.shots_taken += shot && was.shield_on != 1 ? 1 : 0;
    coverage_.shots_shielded += shot && was.shield_on == 1 ? 1 : 0;
    // A drop in burn_ticks is a burn loss; any change in slide_ticks, up or down, is a slide step.
    coverage_.burn_losses += is.burn_ticks < was.burn_ticks ? 1 : 0;
    coverage_.slide_steps += is.slide_ticks != was.slide_ticks ? 1 : 0;
    coverage_.flying_frames += is.fly_on == 1 ? 1 : 0;
    coverage_.shielded_frames += is.shield_on == 1 ? 1 : 0;
    // Skipped on a fall-off frame and on the frame after it. A smaller y counts as flying up, a
    // larger y as flying down.
    if (!level_started_ && !fell_off && was.fly_on == 1) {
        coverage_.flown_up += is.y < was.y ? 1 : 0;
        coverage_.flown_down += is.y > was.y ? 1 : 0;
    }
}

void CoverageCount::count_platforms(const game::GameState& s) {
    // Platforms are not compared on the frame after a fall-off. Kind 1 to 0 counts as icy to
    // plain, 0 to 2 as plain to burning, and a y exactly one greater than before as a sink.
    if (level_started_) {
        return;
    }
    for (std::size_t i = 0; i < s.platforms.size(); ++i) {
        const game::Platform& was = before_.platforms[i];
        const game::Platform& is = s.platforms[i];
        coverage_.icy_to_plain += was.kind == 1 && is.kind == 0 ? 1 : 0;
        coverage_.plain_to_burning += was.kind == 0 && is.kind == 2 ? 1 : 0;
        coverage_.sinks += is.y == was.y + 1 ? 1 : 0;
    }
}

}  // namespace ledges::corpus
