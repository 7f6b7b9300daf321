/*
 * Tests FrameExchange, which hands frames from a builder to a display: the builder writes into the
 * buffer begin_frame gives and then calls publish, and the display calls take_newest. An
 * unfinished frame is never shown, and take_newest gives the most recently published one, numbered
 * by how many have been published. The builder is never given the buffer on show or the newest
 * one, so a frame held by the display stays whole while a thread builds more.
 */
#include "platform/desktop/frame_exchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "platform/palette.h"

namespace ledges::platform {
namespace {

void fill(std::uint8_t* frame, std::uint8_t value) {
    std::memset(frame, value, kRgbaFrameBytes);
}

TEST(FrameExchangeTest, NothingToShowBeforeTheFirstFrame) {
    FrameExchange frames;
    // Before any publish, and also while a frame is only begun, the display gets a null rgba.
    EXPECT_EQ(frames.take_newest().rgba, nullptr);
    frames.begin_frame();
    EXPECT_EQ(frames.take_newest().rgba, nullptr);
}

TEST(FrameExchangeTest, ShowsTheNewestFinishedFrame) {
    FrameExchange frames;
    for (std::uint8_t value = 1; value <= 3; ++value) {
        fill(frames.begin_frame(), value);
        frames.publish();
    }
    fill(frames.begin_frame(), 9);  // not finished
    const FrameExchange::Frame frame = frames.take_newest();
    ASSERT_NE(frame.rgba, nullptr);
    // Numbers count publishes from 1, so after three publishes the newest is number 3, holding the
    // value 3 from the fill.
    EXPECT_EQ(frame.number, 3u);
    EXPECT_EQ(frame.rgba[0], 3);
    EXPECT_EQ(frame.rgba[kRgbaFrameBytes - 1], 3);
}

// The builder never gets the frame on show, nor the newest one, which the
// display may take next.
TEST(FrameExchangeTest, TheBuilderWritesNeitherTheShownNorTheNewestFrame) {
    FrameExchange frames;
    fill(frames.begin_frame(), 1);
    frames.publish();
    const std::uint8_t* shown = frames.take_newest().rgba;
    std::set<const std::uint8_t*> written;
    const std::uint8_t* newest = shown;
    for (int i = 0; i < 10; ++i) {
        std::uint8_t* target = frames.begin_frame();
        EXPECT_NE(target, shown);
        EXPECT_NE(target, newest);
        written.insert(target);
        frames.publish();
        newest = target;
    }
    // With the shown and the newest buffers both excluded, ten frames in a row are written into
    // just two buffers, taken in turn.
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(shown[0], 1);
}

// Every frame the display holds stays whole while it holds it, however fast
// the builder goes.
TEST(FrameExchangeTest, AFrameOnShowIsNeverWrittenOver) {
    FrameExchange frames;
    constexpr int kFramesBuilt = 400;
    std::atomic<bool> built{false};
    std::thread builder([&] {
        for (int i = 1; i <= kFramesBuilt; ++i) {
            fill(frames.begin_frame(), static_cast<std::uint8_t>(i));
            frames.publish();
        }
        built.store(true);
    });
    std::uint64_t last_number = 0;
    int taken = 0;
    // Runs until the builder is done and at least one frame has been taken, so a fast builder
    // still gives one check.
    while (!built.load() || taken == 0) {
        const FrameExchange::Frame frame = frames.take_newest();
        if (frame.rgba == nullptr) {
            continue;
        }
        ++taken;
        EXPECT_GE(frame.number, last_number);
        last_number = frame.number;
        const std::uint8_t value = frame.rgba[0];
        // Frame i is filled with i, so its first byte is its number cut to eight bits: frame 300
        // holds 44.
        EXPECT_EQ(value, static_cast<std::uint8_t>(frame.number));
        // Yielding lets the builder run while this frame is held; the whole frame is then sampled
        // every 4099 bytes for a byte that changed.
        std::this_thread::yield();
        for (int i = 0; i < kRgbaFrameBytes; i += 4099) {
            ASSERT_EQ(frame.rgba[i], value) << "byte " << i << " of frame " << frame.number;
        }
    }
    builder.join();
    EXPECT_EQ(frames.take_newest().number, static_cast<std::uint64_t>(kFramesBuilt));
}

}  // namespace
}  // namespace ledges::platform
