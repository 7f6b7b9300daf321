#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/desktop_platform.h"
#include "platform/music.h"
#include "tests/desktop/thread_watch.h"

namespace ledges::platform {
namespace {

using watch::Clock;
using watch::eventually;

constexpr double kNoteSeconds = 0.5;  // a quarter note at tempo 120
constexpr double kSoundingSeconds = kNoteSeconds * 7 / 8;
constexpr double kSoundingTolerance = 0.002;
constexpr double kLongestNoteSeconds = kSoundingSeconds + kSoundingTolerance;

// Samples below this count as silence: the tune's notes peak near 16000, the
// library's dither stays within a few steps of 0.
constexpr int kQuiet = 200;
// The silence between two notes is 1/16 s; the zero crossings inside a
// note last a sample or two.
constexpr std::size_t kGapSamples = 200;

struct Recording {
    int channels = 0;
    int sample_rate = 0;
    std::vector<std::int16_t> left;
};

std::uint32_t little_endian(const std::vector<char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

constexpr std::uint32_t kPcm = 1;
constexpr std::uint32_t kExtensible = 0xFFFE;  // the library's writer names its channels

// The left channel of a 16-bit PCM wave file.
Recording read_wave(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    Recording recording;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        return recording;
    }
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.data() + at, 4);
        const std::size_t size = little_endian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const std::uint32_t format = id == "fmt " ? little_endian(bytes, body, 2) : 0;
        if ((format == kPcm || format == kExtensible) && little_endian(bytes, body + 14, 2) == 16) {
            recording.channels = static_cast<int>(little_endian(bytes, body + 2, 2));
            recording.sample_rate = static_cast<int>(little_endian(bytes, body + 4, 4));
        } else if (id == "data" && recording.channels > 0) {
            const std::size_t end = std::min(bytes.size(), body + size);
            const std::size_t frame_bytes = 2 * static_cast<std::size_t>(recording.channels);
            for (std::size_t frame = body; frame + frame_bytes <= end; frame += frame_bytes) {
                recording.left.push_back(static_cast<std::int16_t>(little_endian(bytes, frame, 2)));
            }
            break;
        }
        at = body + size + size % 2;
    }
    return recording;
}

// A stretch of sound: how long it sounds, and the whole cycles of its wave
// between its first and its last rising zero crossing.
struct Note {
    double seconds = 0.0;
    double cycles = 0.0;
    double cycle_seconds = 0.0;

    double frequency() const { return cycle_seconds > 0.0 ? cycles / cycle_seconds : 0.0; }
};

// A rising zero crossing, placed between its two samples.
double rising_crossing(const std::vector<std::int16_t>& samples, std::size_t i) {
    const double before = samples[i - 1];
    const double after = samples[i];
    return static_cast<double>(i - 1) + (-before) / (after - before);
}

Note measure(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last,
             int sample_rate) {
    std::vector<double> crossings;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            crossings.push_back(rising_crossing(samples, i));
        }
    }
    Note note;
    note.seconds = static_cast<double>(last - first + 1) / sample_rate;
    if (crossings.size() >= 2) {
        note.cycles = static_cast<double>(crossings.size() - 1);
        note.cycle_seconds = (crossings.back() - crossings.front()) / sample_rate;
    }
    return note;
}

// Each stretch of sound between silences of a gap or more.
std::vector<Note> stretches_of(const Recording& recording) {
    const std::vector<std::int16_t>& samples = recording.left;
    std::vector<Note> stretches;
    std::size_t first = 0;
    std::size_t last = 0;
    bool in_note = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < kQuiet) {
            if (in_note && i - last > kGapSamples) {
                stretches.push_back(measure(samples, first, last, recording.sample_rate));
                in_note = false;
            }
            continue;
        }
        if (!in_note) {
            first = i;
            in_note = true;
        }
        last = i;
    }
    if (in_note) {
        stretches.push_back(measure(samples, first, last, recording.sample_rate));
    }
    return stretches;
}

// A device that fell behind catches up at once and may play all that was
// queued before the layer queues more: the pause that follows can cut a note
// in two. Stretches that together last no longer than a note are one.
std::vector<Note> notes_of(const Recording& recording) {
    std::vector<Note> notes;
    for (const Note& stretch : stretches_of(recording)) {
        if (!notes.empty() && notes.back().seconds + stretch.seconds <= kLongestNoteSeconds) {
            notes.back().seconds += stretch.seconds;
            notes.back().cycles += stretch.cycles;
            notes.back().cycle_seconds += stretch.cycle_seconds;
        } else {
            notes.push_back(stretch);
        }
    }
    return notes;
}

double frequency_of(char letter) {
    const int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    return 440.0 * std::pow(2.0, (12 * 4 + semitones[letter - 'a'] - 33) / 12.0);
}

// OpenAL Soft's own wave writer as the default device, so the sound that
// the layer hands it ends up in a file. The writer keeps pace with the wall
// clock: one that fell behind renders what it missed at once, faster than
// the tune would sound. The file lives in memory where there is a place for
// it, so that no disk keeps the writer waiting.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        folder_ = base / ("ledges-sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        wave_ = folder_ / "tune.wav";
        const std::filesystem::path config = folder_ / "alsoft.conf";
        std::ofstream(config) << "[general]\ndrivers = wave\nfrequency = 44100\n"
                                 "channels = stereo\nsample-type = int16\n"
                                 "[wave]\nfile = "
                              << wave_.string() << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::filesystem::path wave_;
};

class TuneTest : public SoundTest, public ::testing::WithParamInterface<const char*> {};

// The tune is heard in full, note for note, while the game goes on: it is
// fed to the audio library during play_music's wait and after it.
TEST_P(TuneTest, TheTunePlaysThroughTheAudioLibrary) {
    const std::string tune = GetParam();
    {
        DesktopPlatform platform;
        platform.open_audio();
        platform.start_housekeeping();
        const auto start = Clock::now();
        platform.play_music(tune);
        const double waited = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(waited, render_tune(tune).wait_seconds);
        EXPECT_TRUE(eventually([&] { return !platform.audio().playing(); }))
            << "the tune never played to its end";
        platform.stop();
    }

    const Recording recording = read_wave(wave_);
    ASSERT_EQ(recording.channels, 2);
    ASSERT_EQ(recording.sample_rate, kSampleRate);
    const std::vector<Note> notes = notes_of(recording);
    ASSERT_EQ(notes.size(), tune.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i + 1) + ", " + tune[i]);
        const double expected = frequency_of(tune[i]);
        EXPECT_NEAR(notes[i].frequency(), expected, expected * 0.01);
        EXPECT_NEAR(notes[i].seconds, kSoundingSeconds, kSoundingTolerance);
    }
}

// play_music hands the whole tune in before it waits, and its wait ends on
// the clock, not on the sound: with nothing feeding the audio library, the
// stream still holds the tune when the call returns. How long the wait is
// past its due time is measured by bench_desktop_layer.
TEST_F(SoundTest, PlayMusicReturnsWhileTheStreamStillHoldsTheTune) {
    const std::string tune = "bbcdcbbgg";
    DesktopPlatform platform;
    platform.open_audio();
    std::atomic<pid_t> game_id{0};
    std::atomic<bool> returned{false};
    std::atomic<double> waited{-1.0};
    std::atomic<bool> held_on_return{false};
    platform.start_game([&](Platform& game) {
        game_id = watch::this_thread_id();
        const auto start = Clock::now();
        game.play_music(tune);
        waited = std::chrono::duration<double>(Clock::now() - start).count();
        held_on_return = platform.audio().playing();
        returned = true;
    });
    ASSERT_TRUE(eventually([&] {
        return game_id != 0 && platform.audio().playing() && watch::thread_sleeps(game_id);
    })) << "the game never waited with the tune handed in";
    ASSERT_TRUE(eventually([&] { return returned.load(); })) << "play_music never returned";
    EXPECT_GE(waited, render_tune(tune).wait_seconds);
    EXPECT_TRUE(held_on_return) << "play_music waited for the tune to be played";
    platform.stop();
}

INSTANTIATE_TEST_SUITE_P(Tunes, TuneTest, ::testing::Values("cbf", "bbcdcbbgg"));

}  // namespace
}  // namespace ledges::platform
