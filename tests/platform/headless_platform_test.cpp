/*
 * Drives the headless platform through its game-facing calls and checks what it records: polls and
 * the clock they move, the key queue, tunes, the end-of-program prompt, screen modes, pixels and
 * the PNG it encodes. Many tests build two platforms, one through the call under test and one
 * through an equivalent route, and compare polls, clocks or page bytes. PollsSeen overrides the
 * one poll hook to show that reading single keys and polling in runs both pass through it. The PNG
 * test decodes with libpng and maps each pixel back through the palette.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/palette.h"

namespace ledges::platform {
namespace {

TEST(HeadlessPlatform, ReadKeyCountsEveryPollAndTakesOneKey) {
    HeadlessPlatform platform;
    // A poll with no key waiting still counts, so the four reads below give four polls.
    EXPECT_EQ(platform.read_key(), "");
    EXPECT_TRUE(platform.press_key("4"));
    EXPECT_TRUE(platform.press_key(std::string("\0K", 2)));
    EXPECT_EQ(platform.read_key(), "4");
    EXPECT_EQ(platform.read_key(), std::string("\0K", 2));
    EXPECT_EQ(platform.read_key(), "");
    EXPECT_EQ(platform.polls(), 4u);
    // The queue was emptied above, so fifteen keys fit and the sixteenth is refused.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(platform.press_key("x"));
    }
    EXPECT_FALSE(platform.press_key("x"));
}

// With no key waiting, a run of polls is counted in one step; with keys
// waiting, the first poll takes one. Polling one by one through read_key
// leaves the same polls and clock.
TEST(HeadlessPlatform, PollForKeyCountsIdleRunsInOneStepAndStopsAtAKey) {
    struct Case {
        std::vector<std::string> keys;
        std::uint64_t max_polls;
        // Polls made before a key was taken, or all of max_polls when none arrives.
        std::uint64_t idle_polls;
        std::string key;
        // Keys still queued afterwards; with max_polls 0 nothing is taken even when a key waits.
        int keys_left;
    };
    const Case cases[] = {
        {{}, 10000, 10000, "", 0},
        {{}, 1, 1, "", 0},
        {{}, 0, 0, "", 0},
        {{}, 1'000'000, 1'000'000, "", 0},
        {{"4", "6"}, 10000, 0, "4", 1},
        {{std::string("\0K", 2)}, 1, 0, std::string("\0K", 2), 0},
        {{"4"}, 0, 0, "", 1},
    };
    for (const Case& c : cases) {
        // Starting just before midnight at 3 us a poll, a million polls take 3 seconds and carry
        // the clock past midnight, so the two routes must agree on the wrap too.
        HeadlessPlatform in_runs(86399.99, 3);
        HeadlessPlatform one_by_one(86399.99, 3);
        for (const std::string& key : c.keys) {
            in_runs.press_key(key);
            one_by_one.press_key(key);
        }
        KeyPolls polls;
        in_runs.poll_for_key(c.max_polls, polls);
        KeyPolls expected;
        // The qualified call runs Platform's own poll_for_key instead of the headless platform's,
        // which is the one-by-one route to compare against.
        one_by_one.Platform::poll_for_key(c.max_polls, expected);
        EXPECT_EQ(polls.idle_polls, c.idle_polls) << c.max_polls;
        EXPECT_EQ(polls.key, c.key) << c.max_polls;
        EXPECT_EQ(expected.idle_polls, c.idle_polls) << c.max_polls;
        EXPECT_EQ(expected.key, c.key) << c.max_polls;
        EXPECT_EQ(in_runs.polls(), one_by_one.polls()) << c.max_polls;
        EXPECT_EQ(in_runs.seconds_since_midnight(), one_by_one.seconds_since_midnight());
        EXPECT_EQ(in_runs.keys().size(), c.keys_left) << c.max_polls;
    }
}

// Counts the polls that reach the one hook a back end built on the headless
// one may override.
class PollsSeen : public HeadlessPlatform {
  public:
    // Polls that passed through poll_keys, counted as the change in polls() across each call.
    std::uint64_t seen = 0;

  protected:
    void poll_keys(std::uint64_t max_polls, KeyPolls& polls) override {
        const std::uint64_t before = this->polls();
        HeadlessPlatform::poll_keys(max_polls, polls);
        seen += this->polls() - before;
    }
};

TEST(HeadlessPlatform, EveryPollOfBothWaysOfPollingReachesTheOneHook) {
    PollsSeen platform;
    Platform& game_side = platform;
    platform.press_key("4");
    EXPECT_EQ(game_side.read_key(), "4");
    EXPECT_EQ(game_side.read_key(), "");
    KeyPolls polls;
    game_side.poll_for_key(10000, polls);
    platform.press_key("6");
    KeyPolls with_key;
    game_side.poll_for_key(10000, with_key);
    EXPECT_EQ(with_key.key, "6");
    // Two reads, 10000 idle polls, and one poll that takes "6" make 10003; seen matching this
    // shows read_key also goes through poll_keys.
    EXPECT_EQ(platform.polls(), 10003u);
    EXPECT_EQ(platform.seen, platform.polls());
}

// floor(fmod(T + P * U / 1e6, 86400) * 18.2) / 18.2, with P the polls so far.
TEST(HeadlessPlatform, ClockMovesInTicksWithThePolls) {
    struct Case {
        double start, poll_us;
        int polls;
        double reading;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0},
        {0, 1000, 54, 0.0},
        {0, 1000, 55, 0.054945054945054944},
        {43200, 0, 100000, 43200.0},
        {43200.5, 2.5, 123456, 43200.769230769234},
        {86399.9, 1, 40000, 86399.89010989011},
        {86399.99, 1, 40000, 0.0},
        {86399, 100, 20000, 0.989010989010989},
    };
    for (const Case c : cases) {
        HeadlessPlatform platform(c.start, c.poll_us);
        for (int i = 0; i < c.polls; ++i) {
            platform.read_key();
        }
        EXPECT_EQ(platform.seconds_since_midnight(), c.reading)
            << c.start << " + " << c.polls << " x " << c.poll_us << " us";
        EXPECT_EQ(platform.polls(), static_cast<std::uint64_t>(c.polls));
    }
}

TEST(HeadlessPlatform, RecordsTunesWithoutWaiting) {
    HeadlessPlatform platform;
    // Each tune is kept with its note count times 22050 samples and the wait it would take, so the
    // test finishes at once.
    platform.play_music("cbf");
    platform.play_music("bbcdcbbgg");
    ASSERT_EQ(platform.tunes().size(), 2u);
    EXPECT_EQ(platform.tunes()[0].notes, "cbf");
    EXPECT_EQ(platform.tunes()[0].sample_count, 3u * 22050);
    EXPECT_NEAR(platform.tunes()[0].wait_seconds, 1.175, 1e-12);
    EXPECT_EQ(platform.tunes()[1].notes, "bbcdcbbgg");
    EXPECT_EQ(platform.tunes()[1].sample_count, 9u * 22050);
    EXPECT_NEAR(platform.tunes()[1].wait_seconds, 4.025, 1e-12);
}

TEST(HeadlessPlatform, EndProgramWritesThePromptDropsKeysAndThrows) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->clear_screen();
    platform->print_string("game over :(", false);
    platform->print_string("", true);
    platform->press_key("a");
    platform->press_key("b");
    // end_program throws ProgramEnded, which the caller must catch, and drops the keys queued
    // before it, so the read afterwards finds none.
    EXPECT_THROW(platform->end_program(), ProgramEnded);
    EXPECT_EQ(platform->read_key(), "");

    // Row 25 (pixel rows 336 to 349) from column 1 holds the prompt, in
    // the same cells print_string makes; nothing else changed.
    auto expected = std::make_unique<HeadlessPlatform>();
    expected->clear_screen();
    expected->print_string("game over :(", false);
    // The same prompt written by hand at row 25, column 1, gives the page end_program must leave.
    expected->text().locate(25, 1);
    expected->print_string("Press any key to continue", false);
    // The byte-for-byte comparison covers the whole page, so it shows that nothing outside the
    // prompt changed either.
    EXPECT_EQ(std::memcmp(platform->page().data(), expected->page().data(), Page::kPixelCount), 0);
    int lit_in_prompt_row = 0;
    for (int y = 336; y < 350; ++y) {
        for (int x = 0; x < 25 * 8; ++x) {
            lit_in_prompt_row += platform->page().pixel(x, y) == 15;
        }
    }
    // The 25 characters fill columns 0 to 199; more than 100 pixels in colour 15 show that the
    // prompt was drawn, which the comparison alone would not, since two blank pages also match.
    EXPECT_GT(lit_in_prompt_row, 100);
}

TEST(HeadlessPlatform, ScreenMode9ClearsThePage) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->draw_line(0, 0, 639, 349, 3);
    platform->print_string("abc", false);
    platform->set_screen_mode(kMode640x350);
    // Mode 9 clears the lines and text drawn above and puts the text cursor back at row 1, column
    // 1.
    for (int i = 0; i < Page::kPixelCount; ++i) {
        ASSERT_EQ(platform->page().data()[i], 0) << i;
    }
    EXPECT_EQ(platform->text().row(), 1);
    EXPECT_EQ(platform->text().column(), 1);
}

// The one who catches it reports it, so the platform says nothing itself.
TEST(HeadlessPlatform, OtherScreenModesAreRefused) {
    auto platform = std::make_unique<HeadlessPlatform>();
    // Text modes, other graphics modes and a negative number are all refused the same way.
    for (const int mode : {0, 12, 13, -1}) {
        ::testing::internal::CaptureStderr();
        std::string reason;
        try {
            platform->set_screen_mode(mode);
        } catch (const std::invalid_argument& error) {
            reason = error.what();
        }
        // The refusal is only the exception's message, with nothing written to stderr.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reason, "screen mode " + std::to_string(mode) +
                              " is not supported; the only mode is 9 (640x350, 16 colours)");
    }
}

TEST(HeadlessPlatform, SetPixelUsesTheDrawingColourAndClips) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->set_pixel(3, 4);
    platform->set_pixel(5, 6, 14);
    // Points off either edge, a huge coordinate and NaN all fall off the page, so only the first
    // two calls light a pixel.
    platform->set_pixel(-1, 0, 14);
    platform->set_pixel(640, 349, 14);
    platform->set_pixel(0, 1e30f, 14);
    platform->set_pixel(std::numeric_limits<float>::quiet_NaN(), 0, 14);
    int lit = 0;
    for (int i = 0; i < Page::kPixelCount; ++i) {
        lit += platform->page().data()[i] != 0;
    }
    EXPECT_EQ(lit, 2);
    // A call with no colour draws in 15.
    EXPECT_EQ(platform->page().pixel(3, 4), 15);
    EXPECT_EQ(platform->page().pixel(5, 6), 14);
}

TEST(HeadlessPlatform, PngPictureHoldsThePageThroughThePalette) {
    auto platform = std::make_unique<HeadlessPlatform>();
    for (int colour = 0; colour < 16; ++colour) {
        // Sixteen vertical lines, one per colour, 40 columns apart, plus text in the default
        // colour, so every palette entry and the glyphs appear in the file.
        platform->draw_line(static_cast<float>(colour * 40), 0, static_cast<float>(colour * 40),
                            349, colour);
    }
    platform->print_string("hp: 9000", false);
    const std::vector<std::uint8_t> file = platform->encode_png();

    // libpng's simplified API needs the struct zeroed with its version set before reading.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0)
        << image.message;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 350u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 makes libpng pack rows back to back, three bytes per pixel, which the
    // index 3 * i below relies on.
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    for (int i = 0; i < Page::kPixelCount; ++i) {
        const std::uint32_t colour = kPalette[platform->page().data()[i]];
        // The bytes are packed as 0xRRGGBB to compare with the palette entry for the page's colour
        // index.
        const std::uint32_t read = (std::uint32_t{rgb[3 * i]} << 16) |
                                   (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        ASSERT_EQ(read, colour) << "pixel " << i;
    }
}

}  // namespace
}  // namespace ledges::platform
