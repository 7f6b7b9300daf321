/*
 * Passes RGBA frames from builder to display through three buffers: begin_frame picks one that is
 * neither newest nor shown, publish makes it the newest, and take_newest marks the newest as
 * shown.
 */
#include "platform/desktop/frame_exchange.h"

#include "platform/palette.h"

namespace ledges::platform {

FrameExchange::FrameExchange() {
    for (auto& buffer : buffers_) {
        buffer = std::make_unique<std::uint8_t[]>(kRgbaFrameBytes);
    }
}

std::uint8_t* FrameExchange::begin_frame() {
    const std::lock_guard lock(mutex_);
    int free = 0;
    // At most two buffers are taken, so free ends within 0..2; with newest 0 and shown 1 it
    // becomes 2.
    while (free == newest_ || free == shown_) {
        ++free;
    }
    writing_ = free;
    return buffers_[static_cast<std::size_t>(free)].get();
}

void FrameExchange::publish() {
    const std::lock_guard lock(mutex_);
    // A publish with no begin_frame before it changes nothing.
    if (writing_ < 0) {
        return;
    }
    newest_ = writing_;
    writing_ = -1;
    ++published_;
}

FrameExchange::Frame FrameExchange::take_newest() {
    const std::lock_guard lock(mutex_);
    if (newest_ < 0) {
        return {};
    }
    shown_ = newest_;
    return {buffers_[static_cast<std::size_t>(shown_)].get(), published_};
}

}  // namespace ledges::platform
