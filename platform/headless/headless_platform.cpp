/*
 * Runs the game without a screen, sound or keyboard: keys come only from press_key, and poll_keys
 * turns each key poll into a count that drives the virtual clock. seconds_since_midnight derives
 * its reading from that count alone, so a replay that sends the same keys gets the same times.
 * Tunes are rendered only to measure them and are stored, not played. encode_png reads the page
 * through the palette.
 */
#include "platform/headless/headless_platform.h"

#include <png.h>

#include <stdexcept>
#include <utility>

#include "platform/clock.h"
#include "platform/music.h"
#include "platform/palette.h"

namespace ledges::platform {

HeadlessPlatform::HeadlessPlatform(double start_time, double poll_us)
    : start_time_(start_time), poll_us_(poll_us) {}

// With no key waiting, the one poll is counted as idle and polls.key stays as KeyPolls starts it.
KeyCode HeadlessPlatform::read_key() {
    KeyPolls polls;
    poll_keys(1, polls);
    return std::move(polls.key);
}

void HeadlessPlatform::poll_for_key(std::uint64_t max_polls, KeyPolls& polls) {
    poll_keys(max_polls, polls);
}

// With keys waiting, only one poll is counted before the oldest key is taken, however large
// max_polls is; zero polls counts nothing and takes no key.
void HeadlessPlatform::poll_keys(std::uint64_t max_polls, KeyPolls& polls) {
    if (max_polls == 0) {
        return;
    }
    if (keys_.empty()) {
        polls_ += max_polls;
        polls.idle_polls += max_polls;
        return;
    }
    ++polls_;
    polls.key = keys_.pop();
}

// Replays depend on this reading to the last bit: keep the order of the
// operations as it stands.
double HeadlessPlatform::seconds_since_midnight() {
    // For example, with poll_us 1000 and 5000 polls so far, the reading is start_time plus 5
    // seconds, before clock_reading rounds it.
    return clock_reading(start_time_ + static_cast<double>(polls_) * poll_us_ / 1e6);
}

void HeadlessPlatform::play_music(std::string_view notes) {
    const Tune tune = render_tune(notes);
    // Halving the interleaved samples gives stereo frames.
    tunes_.push_back({std::string(notes), tune.samples.size() / 2, tune.wait_seconds});
}

void HeadlessPlatform::do_end_program() {
    write_end_prompt();
    throw ProgramEnded{};
}

std::vector<std::uint8_t> HeadlessPlatform::encode_png() const {
    constexpr int kChannels = 3;
    std::vector<png_byte> rgb(static_cast<std::size_t>(Page::kPixelCount) * kChannels);
    const std::uint8_t* pixels = page_.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(Page::kPixelCount); ++i) {
        // Only the low four bits of a pixel pick one of the 16 palette entries; the shifts take
        // red, green and blue from bits 16, 8 and 0 of the colour.
        const std::uint32_t colour = kPalette[pixels[i] & 0x0F];
        rgb[i * kChannels] = static_cast<png_byte>(colour >> 16);
        rgb[i * kChannels + 1] = static_cast<png_byte>(colour >> 8);
        rgb[i * kChannels + 2] = static_cast<png_byte>(colour);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = Page::kWidth;
    image.height = Page::kHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    const auto write_into = [&](void* memory) {
        // The image is freed before the throw, since the exception leaves the lambda without
        // returning.
        if (png_image_write_to_memory(&image, memory, &size, 0, rgb.data(), 0, nullptr) == 0) {
            const std::string reason = image.message;
            png_image_free(&image);
            throw std::runtime_error("cannot make the PNG picture: " + reason);
        }
    };
    // With no memory given, libpng only sets size to the bytes the file needs.
    write_into(nullptr);  // measures the file
    std::vector<std::uint8_t> file(size);
    write_into(file.data());
    // The second write sets size to the bytes it wrote, which may be fewer than the measured size.
    file.resize(size);
    return file;
}

}  // namespace ledges::platform
