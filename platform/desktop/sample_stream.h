#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace ledges::platform {

// The layer's audio stream of interleaved 16-bit stereo samples: tunes are
// appended on the game thread and taken, oldest first, in chunks on the
// thread that feeds the audio library.
class SampleStream {
  public:
    static constexpr std::size_t kChunkBytes = 16384;
    static constexpr std::size_t kChunkSamples = kChunkBytes / sizeof(std::int16_t);

    void append(std::span<const std::int16_t> samples);

    // Replaces chunk with up to kChunkBytes of the oldest samples, whole
    // stereo frames only; false when not one frame waits.
    bool take_chunk(std::vector<std::int16_t>& chunk);

    std::size_t pending_samples() const;

  private:
    mutable std::mutex mutex_;
    std::deque<std::int16_t> samples_;
};

}  // namespace ledges::platform
