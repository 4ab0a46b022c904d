#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <semaphore.h>

#include "audio/AudioOutputLayout.h"
#include "audio/AudioRingBuffer.h"

namespace Halvoren::Stream {

class AudioDeviceBuffer;

// The two halves of the output device's render path and what lies between them: the copy worker
// pulls 10 ms blocks from the device buffer into the transport ring; the real-time callback drains
// the ring through the convert buffer and wakes the worker. It knows nothing of the sound server,
// so the whole path can be exercised on its own.
// Threads: CopyStep on the copy worker; Render on the real-time callback; Configure, Free and
// AttachBuffer on the device's configuration paths (the device thread, the notification thread).
// mutex_ guards buffer_, ring_, convert_, mapping_ and channels_, so a configuration never changes
// them under a running step; deliveries_ is atomic; the semaphore is the only wake-up.
class AudioRenderPath {
public:
    AudioRenderPath();
    ~AudioRenderPath();
    AudioRenderPath(const AudioRenderPath&) = delete;
    AudioRenderPath& operator=(const AudioRenderPath&) = delete;

    // False (and logged) when the wake-up semaphore cannot be made.
    bool Initialize();

    void AttachBuffer(std::shared_ptr<AudioDeviceBuffer> buffer);
    bool HasBuffer();

    // Rebuilds the ring, the convert buffer and the channel map for a playout channel count, and
    // sets the device buffer's rate and channels to match; false when the ring cannot be made.
    bool Configure(uint32_t sampleRate, uint8_t channels, const AudioOutputLayout::OutputBufferSizes& sizes,
                   const AudioOutputLayout::ChannelMapping& mapping);
    // Sets the device buffer's rate and channels without touching the buffers (before playout).
    void SetBufferFormat(uint32_t sampleRate, uint8_t channels);
    void Free();
    AudioOutputLayout::ChannelMapping Mapping();

    // One step of the copy worker: waits for room in the ring (or for the device to die), then
    // moves one 10 ms block into it. False when the worker must stop.
    bool CopyStep(const std::atomic<int32_t>& deviceAlive);

    // The real-time side: hands `frames` frames to write(data, frames, context) in convert-buffer
    // sized pieces, silence where the ring runs short. False when there is nothing configured or a
    // write failed. readable receives the ring's samples left afterwards.
    using WriteFunction = bool (*)(const int16_t* data, size_t frames, void* context);
    bool Render(size_t frames, WriteFunction write, void* context, size_t& readable);

    uint64_t TakeDeliveries() { return deliveries_.exchange(0); }
    uint64_t Deliveries() const { return deliveries_.load(); }

    static constexpr uint32_t kFramesPer10Ms = 480;

private:
    size_t FillConvertBuffer(size_t frames);

    std::mutex mutex_;
    std::shared_ptr<AudioDeviceBuffer> buffer_;
    uint8_t channels_ = 0;
    AudioOutputLayout::ChannelMapping mapping_{};
    std::vector<int16_t> convert_;
    std::unique_ptr<AudioRingBuffer> ring_;
    int bufferDelayOffset_ = 0;

    sem_t wakeup_{};
    bool semaphoreCreated_ = false;
    std::atomic<uint64_t> deliveries_{0};
};

} // namespace Halvoren::Stream
