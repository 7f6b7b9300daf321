/*
 * Runs the game headless frame by frame and writes each frame's state as a JSON trace line. Replay
 * owns the key script, a ReplayPlatform and the Game. run_frame hands the platform the frame's
 * keys, and the platform queues them at the frame's first poll, or at once after a fall-off. A
 * fall-off defers the next level start to the following run_frame, and an end screen ends the run
 * through ProgramEnded.
 */
#include "tools/replay_run.h"

#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <utility>

namespace ledges::replay {

namespace {

// Whole numbers print as plain integers; anything else, which the game never
// holds, in the shortest form that reads back as the same float.
void append_number(std::string& out, float value) {
    char digits[48];
    std::to_chars_result result{};
    // The range check keeps the cast to long long defined; e.g. 3.0f prints as 3, while 2.5f takes
    // the float overload and prints 2.5.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e18f) {
        result = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
    } else {
        result = std::to_chars(digits, digits + sizeof digits, value);
    }
    out.append(digits, result.ptr);
}

void append_count(std::string& out, std::uint64_t value) {
    // 24 chars hold the 20 digits of the largest uint64_t.
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Writes the values as a JSON array, e.g. {1, 2.5} gives [1,2.5].
void append_list(std::string& out, std::span<const float> values) {
    out += '[';
    bool first = true;
    for (const float value : values) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_number(out, value);
    }
    out += ']';
}

// A list of records, each written as a list of its fields.
template <typename Records, typename Fields>
void append_records(std::string& out, const Records& records, Fields fields) {
    out += '[';
    bool first = true;
    for (const auto& record : records) {
        if (!first) {
            out += ',';
        }
        first = false;
        // fields returns a std::array deduced from its fields, which must convert to a span of
        // floats, so every listed field must be a float.
        append_list(out, fields(record));
    }
    out += ']';
}

}  // namespace

std::string_view to_string(FrameEnded ended) {
    switch (ended) {
        case FrameEnded::poll:
            return "poll";
        case FrameEnded::falloff:
            return "falloff";
        case FrameEnded::loss:
            return "loss";
        case FrameEnded::win:
            return "win";
    }
    // Reached only for a value outside the four enumerators.
    return "poll";
}

std::string trace_line(const FrameRecord& record) {
    std::string out;
    out.reserve(1024);
    append_trace_line(out, record);
    return out;
}

void append_trace_line(std::string& out, const FrameRecord& record) {
    const game::GameState& s = record.state;
    // Keys go out in a fixed order, so every trace line has the same layout.
    out += "{\"frame\":";
    append_count(out, record.frame);
    out += ",\"ended\":\"";
    out += to_string(record.ended);
    out += "\",\"polls\":";
    append_count(out, record.polls);
    out += ",\"platforms\":";
    append_records(out, s.platforms, [](const game::Platform& p) {
        return std::array{p.y, p.x1, p.x2, p.len, p.kind};
    });
    out += ",\"enemies\":";
    append_records(out, s.enemies, [](const game::Enemy& e) {
        return std::array{e.active, e.placed, e.hp, e.x, e.y};
    });
    out += ",\"shots\":";
    append_records(out, s.shots, [](const game::EnemyShot& shot) {
        return std::array{shot.x, shot.y, shot.active};
    });
    out += ",\"bullet\":";
    append_list(out, std::array{s.bullet.on, s.bullet.dir, s.bullet.x, s.bullet.y});
    out += ",\"pickups\":";
    append_records(out, s.pickups, [](const game::PickupItem& item) {
        return std::array{item.active, item.placed, item.x, item.y};
    });
    out += ",\"boots\":";
    append_list(out, std::array{s.boots.on, s.boots.placed, s.boots.x, s.boots.y});
    out += ",\"player\":";
    const game::Player& p = s.player;
    append_list(out, std::array{p.x, p.y, p.hp, p.colour, p.on_ground, p.slide_dir, p.slide_ticks,
                                p.burn_ticks, p.shield_on, p.shield_ticks, p.fly_on, p.fly_ticks,
                                p.has_boots});
    out += ",\"counters\":";
    const game::GameCounters& c = s.counters;
    append_list(out, std::array{c.level_count, c.kill_count, c.scorch_ticks, c.sink_latch,
                                c.sink_ticks, c.idle_polls});
    out += '}';
}

void ReplayPlatform::release_keys() {
    // Every run of polls comes here; most find nothing held.
    if (held_.empty()) {
        return;
    }
    // Dropped keys are lost, as on the real keyboard.
    for (std::size_t i = 0; i < held_.size(); ++i) {
        // Keys are pressed in the script's order, so they enter the queue in that order.
        press_key(held_[i]);
    }
    // Emptying held_ means a second release in the same frame pushes nothing, so each key enters
    // the queue once.
    held_ = {};
}

// Nothing in a frame reads a key before its polling, so the first poll of a
// frame is the moment its polling starts.
void ReplayPlatform::poll_keys(std::uint64_t max_polls, platform::KeyPolls& polls) {
    // Only a call that may poll counts as the start of polling; a zero-poll call leaves the held
    // keys back.
    if (max_polls > 0) {
        release_keys();
    }
    HeadlessPlatform::poll_keys(max_polls, polls);
}

Replay::Replay(const RunSettings& settings, KeyScript script)
    : script_(std::move(script)),
      platform_(settings.start_time, settings.poll_us),
      game_(platform_) {
    // Only the first level starts here; later ones start in run_frame after a fall-off.
    game_.start_game();
    game_.start_level();
}

FrameRecord Replay::run_frame() {
    // Starting the level here, not at the fall-off, lets the fall-off frame's record show the
    // state before the new level replaces it.
    if (level_due_) {
        level_due_ = false;
        game_.start_level();
    }
    // Frames count from 1, so the first call asks the script for frame 1.
    ++frame_;
    platform_.hold_keys(script_.keys_for(frame_));
    FrameEnded ended = FrameEnded::poll;
    try {
        if (game_.run_frame() == game::FrameEnd::fell_off) {
            ended = FrameEnded::falloff;
            // Keys not yet released go into the queue now and wait for the next frame's polling;
            // if polling already released them, held_ is empty and nothing happens.
            platform_.release_keys();
            level_due_ = true;
        }
    } catch (const platform::ProgramEnded&) {
        // The end screen leaves the state alone, so check_end's rule tells
        // which end it showed.
        ended_ = true;
        // E.g. hp 0 gives loss, hp 1 or more gives win.
        ended = game_.state.player.hp < 1 ? FrameEnded::loss : FrameEnded::win;
    }
    // state is bound to the live game state, so it changes once the next frame runs.
    return {frame_, ended, platform_.polls(), game_.state};
}

void run_frames(Replay& replay, std::uint64_t last_frame, const FrameCallback& on_frame) {
    // last_frame caps the total frames run, not this call's count; e.g. with 10 run and last_frame
    // 12, two more run.
    while (!replay.ended() && replay.frames_run() < last_frame) {
        on_frame(replay.run_frame());
    }
}

}  // namespace ledges::replay
