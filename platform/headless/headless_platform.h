#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core_platform.h"

namespace ledges::platform {

// Thrown by HeadlessPlatform::end_program: the run is over and the caller
// that started the game catches it.
struct ProgramEnded {};

struct RecordedTune {
    std::string notes;
    std::size_t sample_count = 0;  // stereo sample frames
    double wait_seconds = 0.0;     // how long play_music would have waited
};

// The platform for tests and the replay tool: the page in memory, keys put in
// by the caller, and a virtual clock that moves only with the key polls.
class HeadlessPlatform : public CorePlatform {
  public:
    // start_time: seconds since midnight at the start; poll_us: virtual
    // microseconds that each key poll takes.
    explicit HeadlessPlatform(double start_time = 0.0, double poll_us = 0.0);

    // Both ways of polling go through poll_keys, so a back end built on
    // this one sees every poll by overriding that alone.
    KeyCode read_key() final;
    void poll_for_key(std::uint64_t max_polls, KeyPolls& polls) final;
    // floor(fmod(T + P * U / 1e6, 86400) * 18.2) / 18.2 with P the polls so
    // far: whole ticks of the day, back to 0 at midnight.
    double seconds_since_midnight() override;
    // Records the tune and returns at once, without waiting.
    void play_music(std::string_view notes) override;

    // Puts a key into the queue as the keyboard would; false when dropped.
    bool press_key(std::string_view key) { return keys_.push(key); }
    std::uint64_t polls() const { return polls_; }
    const std::vector<RecordedTune>& tunes() const { return tunes_; }

    // The page through the palette as the bytes of a 640x350 RGB PNG file.
    // Throws std::runtime_error when the picture cannot be made.
    std::vector<std::uint8_t> encode_png() const;

  protected:
    // A run of polls as poll_for_key describes it; read_key is a run of
    // one. Each poll counts, and takes the oldest key; no real yield. Keys
    // arrive only through press_key, so with none waiting every poll of the
    // run is idle: they are counted in one step.
    virtual void poll_keys(std::uint64_t max_polls, KeyPolls& polls);

    // Writes the prompt as the real one does, then throws ProgramEnded.
    [[noreturn]] void do_end_program() override;

  private:
    double start_time_;
    double poll_us_;
    std::uint64_t polls_ = 0;
    std::vector<RecordedTune> tunes_;
};

}  // namespace ledges::platform
