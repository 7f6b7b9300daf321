/*
 * Tests that appended 16-bit samples come back out through take_chunk oldest first, in chunks of
 * at most 16384 bytes, with odd leftover samples held until they make a whole stereo frame;
 * take_chunk returns false when no whole frame waits.
 */
#include "platform/desktop/sample_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace ledges::platform {
namespace {

// Consecutive values from from, e.g. counting(2, 4) is {4, 5}.
std::vector<std::int16_t> counting(std::size_t count, std::int16_t from = 0) {
    std::vector<std::int16_t> samples(count);
    std::iota(samples.begin(), samples.end(), from);
    return samples;
}

TEST(SampleStreamTest, HandsOutChunksOf16384BytesOldestFirst) {
    SampleStream stream;
    stream.append(counting(20000));
    std::vector<std::int16_t> chunk;
    std::vector<std::int16_t> all;
    std::vector<std::size_t> sizes;
    while (stream.take_chunk(chunk)) {
        sizes.push_back(chunk.size() * sizeof(std::int16_t));
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    // 20000 samples are 40000 bytes: two full chunks and 7232 bytes left.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{16384, 16384, 20000 * 2 - 2 * 16384}));
    EXPECT_EQ(all, counting(20000));
    EXPECT_EQ(stream.pending_samples(), 0u);
    // The final, failing take leaves chunk empty.
    EXPECT_TRUE(chunk.empty());
}

TEST(SampleStreamTest, KeepsStereoFramesWhole) {
    SampleStream stream;
    stream.append(counting(5));
    std::vector<std::int16_t> chunk;
    ASSERT_TRUE(stream.take_chunk(chunk));
    EXPECT_EQ(chunk, counting(4));
    EXPECT_FALSE(stream.take_chunk(chunk));
    EXPECT_EQ(stream.pending_samples(), 1u);

    stream.append(counting(1, 5));
    ASSERT_TRUE(stream.take_chunk(chunk));
    // Sample 5 pairs with the leftover 4 to make one frame.
    EXPECT_EQ(chunk, counting(2, 4));
}

TEST(SampleStreamTest, TunesAppendedLaterFollowOn) {
    SampleStream stream;
    std::vector<std::int16_t> chunk;
    EXPECT_FALSE(stream.take_chunk(chunk));
    stream.append(counting(6));
    stream.append(counting(4, 6));
    ASSERT_TRUE(stream.take_chunk(chunk));
    EXPECT_EQ(chunk, counting(10));
}

}  // namespace
}  // namespace ledges::platform
