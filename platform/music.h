#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ledges::platform {

inline constexpr int kSampleRate = 44100;

// A note string turned into sound: 16-bit stereo samples, left and right
// interleaved, and how long play_music waits before it returns.
struct Tune {
    std::vector<std::int16_t> samples;
    double length_seconds = 0.0;
    // 95 per cent of the length minus 250 ms, never below 0.
    double wait_seconds = 0.0;
};

// Plays with the defaults: tempo 120, quarter notes, octave 4, each note
// sounding 7/8 of its time, volume 50, triangle wave. Note letters A to G in
// either case; a character the player does not know is skipped.
Tune render_tune(std::string_view notes);

// 440 * 2^((12 * octave + semitone - 33) / 12) Hz; C is semitone 0.
double note_frequency(int octave, int semitone);

}  // namespace ledges::platform
