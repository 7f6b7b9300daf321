/*
 * Plays game sound through OpenAL's default device by streaming samples from a queue into a fixed
 * pool of buffers. open() makes the device, context, source and buffers, and marks them all free.
 * append() may run on any thread and only adds samples to the stream. feed() runs periodically on
 * one thread: it takes back played buffers, refills free ones chunk by chunk and restarts the
 * source. playing() and feed() share the free list and queued count under feed_mutex_, and close()
 * tears everything down in reverse.
 */
#include "platform/desktop/audio_output.h"

#include <cstdio>

#include "platform/desktop/startup_error.h"
#include "platform/music.h"

namespace ledges::platform {

AudioOutput::~AudioOutput() {
    close();
}

void AudioOutput::open() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        throw StartupError(kExitNoAudioDevice,
                           "cannot open the default audio device (to play without sound, "
                           "run with ALSOFT_DRIVERS=null)");
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // If the context fails, it and the device are released before throwing, so device_ stays null
    // and close() does nothing.
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        throw StartupError(kExitNoAudioContext,
                           "cannot make an audio context on the default audio device");
    }
    device_ = device;
    context_ = context;

    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alGenSources(1, &source_);
    alGenBuffers(kBufferCount, buffers_.data());
    const std::lock_guard lock(feed_mutex_);
    // open_ is set last, with release, so other threads that see it open also see the full setup.
    free_buffers_.assign(buffers_.begin(), buffers_.end());
    queued_buffers_ = 0;
    report_error_once(alGetError());
    open_.store(true, std::memory_order_release);
}

void AudioOutput::append(std::span<const std::int16_t> samples) {
    if (is_open()) {
        stream_.append(samples);
    }
}

void AudioOutput::feed() {
    if (!is_open()) {
        return;
    }
    const std::lock_guard lock(feed_mutex_);
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // Each processed buffer goes back to the free list. For example, 4 queued with 3 processed
    // leaves 1 still with the source.
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        free_buffers_.push_back(buffer);
        --queued_buffers_;
    }
    while (!free_buffers_.empty() && stream_.take_chunk(chunk_)) {
        const ALuint buffer = free_buffers_.back();
        free_buffers_.pop_back();
        // chunk_.size() counts 16-bit samples, so the byte size is twice that count.
        alBufferData(buffer, AL_FORMAT_STEREO16, chunk_.data(),
                     static_cast<ALsizei>(chunk_.size() * sizeof(std::int16_t)), kSampleRate);
        alSourceQueueBuffers(source_, 1, &buffer);
        ++queued_buffers_;
    }
    // A source that played all it had stops; new samples start it again.
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && queued_buffers_ > 0) {
        alSourcePlay(source_);
    }
    report_error_once(alGetError());
}

bool AudioOutput::playing() {
    if (!is_open()) {
        return false;
    }
    const std::lock_guard lock(feed_mutex_);
    return stream_.pending_samples() > 0 || queued_buffers_ > 0;
}

void AudioOutput::close() {
    if (!is_open()) {
        return;
    }
    // open_ is cleared first so append() calls on other threads stop adding samples.
    open_.store(false, std::memory_order_release);
    alSourceStop(source_);
    // This unqueues every buffer from the source before the buffers are deleted.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBufferCount, buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
}

// The stream goes on after a failed call; saying so once keeps the message
// from repeating every pass.
void AudioOutput::report_error_once(ALenum error) {
    if (error == AL_NO_ERROR || error_reported_) {
        return;
    }
    error_reported_ = true;
    const ALchar* text = alGetString(error);
    std::fprintf(stderr, "ledges: audio stream error: %s\n", text != nullptr ? text : "unknown");
}

}  // namespace ledges::platform
