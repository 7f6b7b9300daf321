#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/desktop/sample_stream.h"

namespace ledges::platform {

// OpenAL Soft's default device with one context, the listener at the origin
// and one streaming source fed from four rotating buffers of 16-bit stereo
// at 44100 Hz.
class AudioOutput {
  public:
    static constexpr int kBufferCount = 4;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Throws StartupError: 111 when no device opens, 222 when no context can
    // be made on it.
    void open();
    bool is_open() const { return open_.load(std::memory_order_acquire); }

    // Any thread. Samples appended while no device is open are dropped.
    void append(std::span<const std::int16_t> samples);

    // On the one feeding thread: takes back the buffers the source has
    // played, refills them from the stream a chunk each and queues them
    // again, and restarts the source when it ran dry.
    void feed();

    // True while samples wait in the stream or a queued buffer has not been
    // played to its end.
    bool playing();

    // Stops the sound and closes the device; the feeding thread must have
    // stopped. Safe to call again.
    void close();

  private:
    void report_error_once(ALenum error);

    SampleStream stream_;
    std::atomic<bool> open_{false};  // read by append() on any thread
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint source_ = 0;
    std::array<ALuint, kBufferCount> buffers_{};

    std::mutex feed_mutex_;  // one pass of feed() against playing()
    std::vector<ALuint> free_buffers_;
    int queued_buffers_ = 0;
    std::vector<std::int16_t> chunk_;
    bool error_reported_ = false;
};

}  // namespace ledges::platform
