/*
 * Checks the tune renderer. note_frequency maps an octave and a semitone to hertz, and render_tune
 * turns a string of note letters into interleaved stereo samples plus a length and a wait in
 * seconds. Each letter it knows gets kFramesPerNote frames: the note sounds for the first seven
 * eighths and is silent after, with left and right equal. The tests measure the rendered samples
 * directly, counting zero crossings for pitch and taking the peak for volume.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/music.h"

namespace ledges::platform {
namespace {

constexpr std::size_t kFramesPerNote = kSampleRate / 2;  // a quarter note at tempo 120
// Integer arithmetic, rounded down. This is the span the pitch is measured over, and every sample
// after it within the note must be zero.
constexpr std::size_t kSoundingFrames = kFramesPerNote * 7 / 8;

TEST(NoteFrequency, FollowsTheOctaveAndSemitoneRule) {
    struct Case {
        int octave, semitone;
        double hertz;
    };
    // The cases fit 440 × 2^((12(octave − 2) + semitone − 9) / 12). For example, (4, 0) is 15
    // semitones above (2, 9), so it is 440 × 2^(15/12) ≈ 1046.502, and each octave step doubles
    // the frequency.
    const Case cases[] = {
        {4, 0, 1046.502}, {4, 2, 1174.659},  {4, 5, 1396.913}, {4, 7, 1567.982},
        {4, 9, 1760.000}, {4, 11, 1975.533}, {2, 9, 440.000},  {3, 9, 880.000},
    };
    for (const Case c : cases) {
        EXPECT_NEAR(note_frequency(c.octave, c.semitone), c.hertz, 0.001)
            << c.octave << ", " << c.semitone;
    }
}

TEST(RenderTune, GivesTheGamesTunesTheirLengthAndWait) {
    struct Case {
        const char* notes;
        std::size_t notes_played;
        double length, wait;
    };
    // The nonempty cases fit wait = length − 0.25 − 0.025 × notes, e.g. 1.5 − 0.25 − 0.075 = 1.175
    // for three notes; the empty tune has zero for both.
    const Case cases[] = {
        {"cbf", 3, 1.5, 1.175}, {"bbcdcbbgg", 9, 4.5, 4.025},
        {"CBF", 3, 1.5, 1.175}, {"c", 1, 0.5, 0.225},
        {"", 0, 0.0, 0.0},
    };
    for (const Case c : cases) {
        const Tune tune = render_tune(c.notes);
        // There are two samples a frame, left then right, so "cbf" gives 2 × 3 × kFramesPerNote
        // values and 3 × 0.5 = 1.5 s of length.
        EXPECT_EQ(tune.samples.size(), 2 * c.notes_played * kFramesPerNote) << c.notes;
        EXPECT_DOUBLE_EQ(tune.length_seconds, c.length) << c.notes;
        EXPECT_NEAR(tune.wait_seconds, c.wait, 1e-12) << c.notes;
    }
}

TEST(RenderTune, SkipsCharactersItDoesNotKnow) {
    EXPECT_EQ(render_tune("c?b# x1f\n").samples, render_tune("cbf").samples);
    EXPECT_EQ(render_tune("CbF").samples, render_tune("cbf").samples);
    const std::string noise = "hijklmnopqrstuvwxyz0123456789<>#+-.!\x80\xff";
    // The noise holds no letter a to g in either case, and a NUL byte is appended. No sample is
    // produced, and the wait stays zero.
    const Tune silent = render_tune(noise + std::string(1, '\0'));
    EXPECT_TRUE(silent.samples.empty());
    EXPECT_EQ(silent.wait_seconds, 0.0);
}

// Rising zero crossings of the left channel over the sounding part of
// the note, as a frequency.
double measured_frequency(const Tune& tune, std::size_t note) {
    const std::size_t first = note * kFramesPerNote;
    int rising = 0;
    // Starting one frame in keeps frame − 1 inside the note, and samples[2 × frame] is the left
    // channel. At 1046.5 Hz over about 7/16 s, roughly 458 rising crossings are counted.
    for (std::size_t frame = first + 1; frame < first + kSoundingFrames; ++frame) {
        if (tune.samples[2 * (frame - 1)] <= 0 && tune.samples[2 * frame] > 0) {
            ++rising;
        }
    }
    return rising / (static_cast<double>(kSoundingFrames) / kSampleRate);
}

TEST(RenderTune, SoundsEachNoteAtItsFrequencyFor7EighthsOfItsTime) {
    for (const std::string notes : {"cbf", "bbcdcbbgg"}) {
        const Tune tune = render_tune(notes);
        for (std::size_t note = 0; note < notes.size(); ++note) {
            // The index in this pattern is the semitone: c 0, d 2, e 4, f 5, g 7, a 9, b 11. The
            // expectations assume octave 4.
            const auto semitone = static_cast<int>(std::string("c.d.ef.g.a.b").find(notes[note]));
            const double expected = note_frequency(4, semitone);
            EXPECT_NEAR(measured_frequency(tune, note), expected, expected * 0.003)
                << notes << " note " << note;

            const std::size_t first = note * kFramesPerNote;
            int peak = 0;
            for (std::size_t frame = first; frame < first + kFramesPerNote; ++frame) {
                const int left = tune.samples[2 * frame];
                ASSERT_EQ(left, tune.samples[2 * frame + 1]) << "left and right differ";
                if (frame >= first + kSoundingFrames) {
                    ASSERT_EQ(left, 0) << notes << " note " << note << " frame " << frame;
                }
                peak = std::max(peak, std::abs(left));
            }
            // Volume 50 of 100: half the full scale.
            EXPECT_NEAR(peak, 16384, 200) << notes << " note " << note;
        }
    }
}

}  // namespace
}  // namespace ledges::platform
