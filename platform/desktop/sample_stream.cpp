#include "platform/desktop/sample_stream.h"

#include <algorithm>

namespace ledges::platform {

namespace {
constexpr std::size_t kChannels = 2;
}  // namespace

void SampleStream::append(std::span<const std::int16_t> samples) {
    const std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

// A buffer must hold whole frames, so an odd sample left over waits for its
// partner.
bool SampleStream::take_chunk(std::vector<std::int16_t>& chunk) {
    const std::lock_guard lock(mutex_);
    const std::size_t whole_frames = samples_.size() - samples_.size() % kChannels;
    const std::size_t count = std::min(whole_frames, kChunkSamples);
    const auto end = samples_.begin() + static_cast<std::ptrdiff_t>(count);
    chunk.assign(samples_.begin(), end);
    samples_.erase(samples_.begin(), end);
    return count > 0;
}

std::size_t SampleStream::pending_samples() const {
    const std::lock_guard lock(mutex_);
    return samples_.size();
}

}  // namespace ledges::platform
