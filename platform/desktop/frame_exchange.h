#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ledges::platform {

// Three RGBA frame buffers between the thread that builds frames and the
// thread that shows them. The builder always writes a buffer that is neither
// the newest nor the one on show, so neither side ever waits for the other's
// copying; only the hand-over of buffer numbers takes the lock.
class FrameExchange {
  public:
    static constexpr int kBuffers = 3;

    struct Frame {
        const std::uint8_t* rgba = nullptr;  // null until a frame is published
        std::uint64_t number = 0;            // 1 for the first frame published, and so on
    };

    FrameExchange();

    // Builder side: a buffer of kRgbaFrameBytes to fill, then publish() it.
    std::uint8_t* begin_frame();
    void publish();

    // Display side: the newest published frame. Its bytes stay untouched until
    // the next call, which hands the buffer back.
    Frame take_newest();

  private:
    std::mutex mutex_;
    std::array<std::unique_ptr<std::uint8_t[]>, kBuffers> buffers_;
    int newest_ = -1;
    int shown_ = -1;
    int writing_ = -1;
    std::uint64_t published_ = 0;
};

}  // namespace ledges::platform
