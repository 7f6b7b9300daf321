/*
 * Turns a note string into interleaved stereo samples at one fixed tempo and octave. Each note
 * letter gives one quarter note: a triangle wave for 7/8 of its frames, then silence. Any other
 * character is skipped. The tune's length comes from its frame count, and the wait from that
 * length.
 */
#include "platform/music.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ledges::platform {

namespace {

constexpr int kTempo = 120;  // quarter notes a minute
constexpr int kOctave = 4;
constexpr double kVolume = 50.0 / 100.0;
// 44100 * 60 / 120 = 22050 frames, half a second.
constexpr int kFramesPerNote = kSampleRate * 60 / kTempo;  // quarter notes
// 22050 * 7 / 8 = 19293 frames in integer division; the remaining 2757 are silent.
constexpr int kSoundingFrames = kFramesPerNote * 7 / 8;
constexpr double kPeak = 32767.0 * kVolume;
constexpr double kWaitShare = 0.95;
constexpr double kWaitLead = 0.25;  // seconds

static_assert(kSampleRate * 60 % kTempo == 0, "a note is a whole number of frames");

std::optional<int> semitone_of(char letter) {
    switch (letter) {
        case 'c':
        case 'C':
            return 0;
        case 'd':
        case 'D':
            return 2;
        case 'e':
        case 'E':
            return 4;
        case 'f':
        case 'F':
            return 5;
        case 'g':
        case 'G':
            return 7;
        case 'a':
        case 'A':
            return 9;
        case 'b':
        case 'B':
            return 11;
        default:
            return std::nullopt;
    }
}

// A triangle starting at 0 and rising, so every note starts without a jump.
double triangle(double phase) {
    if (phase < 0.25) {
        return 4.0 * phase;
    }
    if (phase < 0.75) {
        return 2.0 - 4.0 * phase;
    }
    return 4.0 * phase - 4.0;
}

void append_note(std::vector<std::int16_t>& samples, double frequency) {
    // The phase advances in cycles per frame and is kept within [0, 1) so the triangle sees one
    // period.
    const double step = frequency / kSampleRate;
    double phase = 0.0;
    for (int frame = 0; frame < kSoundingFrames; ++frame) {
        const auto value = static_cast<std::int16_t>(std::lround(kPeak * triangle(phase)));
        samples.push_back(value);  // left
        samples.push_back(value);  // right
        phase += step;
        phase -= std::floor(phase);
    }
    // Fills the silent part of the note with zero samples, two per frame.
    samples.resize(samples.size() + 2 * (kFramesPerNote - kSoundingFrames), 0);
}

}  // namespace

double note_frequency(int octave, int semitone) {
    // For example, A in octave 4 gives 48 + 9 - 33 = 24 semitones above 440 Hz, so 1760 Hz.
    return 440.0 * std::pow(2.0, (12 * octave + semitone - 33) / 12.0);
}

Tune render_tune(std::string_view notes) {
    Tune tune;
    const auto note_count = std::count_if(notes.begin(), notes.end(),
                                          [](char c) { return semitone_of(c).has_value(); });
    // Reserves exactly the samples the loop appends: 44100 per note.
    tune.samples.reserve(static_cast<std::size_t>(note_count) * 2 * kFramesPerNote);
    for (const char c : notes) {
        if (const std::optional<int> semitone = semitone_of(c)) {
            append_note(tune.samples, note_frequency(kOctave, *semitone));
        }
    }
    tune.length_seconds = static_cast<double>(tune.samples.size() / 2) / kSampleRate;
    // For example, one note lasts 0.5 s and waits 0.95 * 0.5 - 0.25 = 0.225 s; an empty tune waits
    // 0.
    tune.wait_seconds = std::max(0.0, kWaitShare * tune.length_seconds - kWaitLead);
    return tune;
}

}  // namespace ledges::platform
