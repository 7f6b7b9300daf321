#pragma once

// A headless run of the whole game, frame by frame, with the keys of a key
// script, for the replay tool and for tests.
//
//   replay::Replay run({.start_time = 0, .poll_us = 1}, script);
//   // start_game and the first start_level have run; the state may be
//   // changed here before frame 1.
//   replay::run_frames(run, 1000, [](const replay::FrameRecord& frame) {
//       // frame.state is the state as the frame left it
//   });
//
// The clock is the headless platform's virtual clock: every key poll of the
// run moves it by poll_us, so the random draws depend on the key script
// exactly as in the real game. The keys of frame F enter the queue, in order,
// at the moment frame F reaches its polling, and those that find 15 keys
// waiting are dropped; when frame F ends at a fall-off they enter at that
// moment and wait for the next frame's polling.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "tools/key_script.h"

namespace ledges::replay {

// How a frame ended: after its polling, at a fall-off (before the next level
// start), or in an end screen.
enum class FrameEnded { poll, falloff, loss, win };

std::string_view to_string(FrameEnded ended);

struct RunSettings {
    double start_time = 0;  // seconds since midnight at the start of the run
    double poll_us = 1;     // virtual microseconds each key poll takes
};

// What a frame left. `state` is the run's live state: it is good until the
// next frame starts. After a loss or a win it is the state as the end test
// saw it; the end screen has run on the platform by then.
struct FrameRecord {
    std::uint64_t frame;
    FrameEnded ended;
    std::uint64_t polls;  // key polls of the whole run so far
    const game::GameState& state;
};

// One JSON object, without a line end: the trace line of the replay tool.
std::string trace_line(const FrameRecord& record);
// The same line added to the end of `out`.
void append_trace_line(std::string& out, const FrameRecord& record);

// The headless platform with the key script's keys held back until the
// frame they belong to reaches its polling.
class ReplayPlatform : public platform::HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;

    // The keys to put into the queue at the next poll.
    void hold_keys(const FrameKeys& keys) { held_ = keys; }
    // Puts the held keys into the queue now.
    void release_keys();

  protected:
    void poll_keys(std::uint64_t max_polls, platform::KeyPolls& polls) override;

  private:
    FrameKeys held_;
};

class Replay {
  public:
    // Runs start_game and the first start_level.
    Replay(const RunSettings& settings, KeyScript script);
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Runs the next frame; a level start due after a fall-off runs first.
    // Must not be called once ended() holds.
    FrameRecord run_frame();

    // An end screen has run: the game is over.
    bool ended() const { return ended_; }
    std::uint64_t frames_run() const { return frame_; }

    game::Game& game() { return game_; }
    ReplayPlatform& platform() { return platform_; }

  private:
    KeyScript script_;
    ReplayPlatform platform_;
    game::Game game_;
    std::uint64_t frame_ = 0;
    bool level_due_ = false;
    bool ended_ = false;
};

using FrameCallback = std::function<void(const FrameRecord&)>;

// Runs frames until an end screen or until frame `last_frame` has run,
// calling on_frame after each.
void run_frames(Replay& replay, std::uint64_t last_frame, const FrameCallback& on_frame);

}  // namespace ledges::replay
