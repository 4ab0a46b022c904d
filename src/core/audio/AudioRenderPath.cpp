/*
 * Carries audio from the device buffer to the output in two halves joined by a ring buffer.
 * CopyStep, run by a worker, pulls one 10 ms block at a time into the ring when there is room, and
 * Render drains the ring through the convert buffer into a write callback. Each refill by Render
 * wakes the worker through a semaphore. Initialize must come before either half, and Configure
 * supplies the ring, the convert buffer and the channel mapping. The shared state is guarded by
 * mutex_, which the worker releases while it waits.
 */
#include "audio/AudioRenderPath.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "audio/AudioDeviceBuffer.h"
#include "log/Logger.h"

namespace Halvoren::Stream {

namespace {
constexpr const char* kCategory = "AudioPlaybackDevice";
// Upper bound on one wait of the copy worker, and so the interval at which it checks for a dead
// device when no wakeups arrive.
constexpr long kRenderWorkerWaitMs = 40;
} // namespace

AudioRenderPath::AudioRenderPath()
{
    mapping_.map.fill(-1);
}

AudioRenderPath::~AudioRenderPath()
{
    // A semaphore may be destroyed only if it was created and nobody waits on it, so the worker
    // must have left CopyStep by now.
    if (semaphoreCreated_ && sem_destroy(&wakeup_) != 0)
        LOG(Logger::Error, kCategory, "semaphore_destroy() error: %d", errno);
}

bool AudioRenderPath::Initialize()
{
    // Repeated calls keep the existing semaphore, since initializing a live one again is
    // undefined.
    if (semaphoreCreated_)
        return true;
    // Shared between threads of this process only, with a count of 0, so the first wait blocks
    // until Render posts.
    if (sem_init(&wakeup_, 0, 0) != 0) {
        LOG(Logger::Error, kCategory, "semaphore_create() error: %d", errno);
        return false;
    }
    semaphoreCreated_ = true;
    return true;
}

void AudioRenderPath::AttachBuffer(std::shared_ptr<AudioDeviceBuffer> buffer)
{
    std::lock_guard lock(mutex_);
    // A null pointer detaches the buffer; CopyStep then returns false once it finds room in the
    // ring.
    buffer_ = std::move(buffer);
}

bool AudioRenderPath::HasBuffer()
{
    std::lock_guard lock(mutex_);
    return buffer_ != nullptr;
}

void AudioRenderPath::SetBufferFormat(uint32_t sampleRate, uint8_t channels)
{
    std::lock_guard lock(mutex_);
    // Without a buffer the format is silently not applied; Configure sets it again from its own
    // arguments.
    if (buffer_) {
        buffer_->SetPlayoutSampleRate(sampleRate);
        buffer_->SetPlayoutChannels(channels);
    }
}

bool AudioRenderPath::Configure(uint32_t sampleRate, uint8_t channels,
                                const AudioOutputLayout::OutputBufferSizes& sizes,
                                const AudioOutputLayout::ChannelMapping& mapping)
{
    std::lock_guard lock(mutex_);
    if (buffer_) {
        buffer_->SetPlayoutSampleRate(sampleRate);
        buffer_->SetPlayoutChannels(channels);
    }
    channels_ = channels;
    mapping_ = mapping;
    if (!convert_.empty()) {
        LOG(Logger::Warning, kCategory, "Audio converter data buffer already exists");
        convert_.clear();
    }
    LOG(Logger::Debug, kCategory, "Initializing convert buffer for %d samples",
        static_cast<int>(sizes.convertBufferSamples));
    convert_.assign(sizes.convertBufferSamples, 0);
    if (ring_) {
        LOG(Logger::Warning, kCategory, "Transport buffer already exists");
        ring_.reset();
    }
    auto ring = std::make_unique<AudioRingBuffer>();
    LOG(Logger::Debug, kCategory, "Initializing transport buffer for %d samples", static_cast<int>(sizes.ringSamples));
    // The new ring becomes visible only after it has been initialized and flushed. On failure
    // ring_ stays null, so Render returns false and CopyStep keeps waiting.
    if (!ring->Initialize(sizes.ringSamples)) {
        LOG(Logger::Error, kCategory, "PaUtil_InitializeRingBuffer() error");
        return false;
    }
    ring->Flush();
    ring_ = std::move(ring);
    bufferDelayOffset_ = sizes.bufferDelayOffset;
    return true;
}

void AudioRenderPath::Free()
{
    std::lock_guard lock(mutex_);
    // Buffer, channel count and mapping survive. A worker in CopyStep finds no ring and waits
    // until Configure provides one or the device is gone.
    ring_.reset();
    convert_.clear();
    convert_.shrink_to_fit();
}

AudioOutputLayout::ChannelMapping AudioRenderPath::Mapping()
{
    std::lock_guard lock(mutex_);
    return mapping_;
}

bool AudioRenderPath::CopyStep(const std::atomic<int32_t>& deviceAlive)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Room is needed for a whole block plus the delay offset. A negative offset counts as 0,
        // as the cast to size_t would otherwise make it enormous.
        const size_t block = static_cast<size_t>(channels_) * kFramesPer10Ms;
        if (ring_ && block > 0
            && ring_->WriteAvailable() >= block + static_cast<size_t>(std::max(bufferDelayOffset_, 0)))
            break;
        // Released before waiting, because Render needs the same mutex to drain the ring and post
        // the wakeup.
        lock.unlock();
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_nsec += kRenderWorkerWaitMs * 1000000L;
        // Keeps tv_nsec below one second, as the wait requires: 970000000 + 40000000 = 1010000000
        // becomes one more second and 10000000 ns.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        if (sem_clockwait(&wakeup_, CLOCK_MONOTONIC, &deadline) != 0) {
            if (errno == ETIMEDOUT) {
                // Only a timeout leads to the liveness check. A wakeup, or an interruption by a
                // signal, just goes round and tests the room again.
                if (deviceAlive.load() == 0) {
                    LOG(Logger::Error, kCategory, "Device no longer alive, stopping transport copy worker");
                    return false;
                }
            } else if (errno != EINTR) {
                LOG(Logger::Error, kCategory, "semaphore_timedwait() error: %d", errno);
            }
        }
        // The state may have changed while unlocked, so the loop starts over and reads channels_
        // and ring_ afresh.
        lock.lock();
    }
    if (!buffer_) {
        LOG(Logger::Error, kCategory, "No audio buffer");
        return false;
    }

    const size_t channels = channels_;
    // Sized for the largest layout, so channels_ must not exceed kMaxChannels.
    int16_t block[kFramesPer10Ms * AudioOutputLayout::kMaxChannels];
    int32_t frames;
    if (buffer_->RequestPlayoutData(kFramesPer10Ms) <= 0) {
        // Nothing new from the room: play silence rather than repeating the last block.
        std::fill(block, block + kFramesPer10Ms * channels, int16_t{0});
        frames = kFramesPer10Ms;
    } else if (mapping_.useMap) {
        frames = buffer_->GetPlayoutDataMapped(block, mapping_.map.data());
    } else {
        frames = buffer_->GetPlayoutData(block);
    }
    if (frames != static_cast<int32_t>(kFramesPer10Ms))
        LOG(Logger::Error, kCategory, "Invalid number of transport samples: %u", static_cast<unsigned>(frames));
    // Limits a wrong count to between zero and one block, which is what the array holds and what
    // the room check reserved. A short block is logged and still written.
    frames = std::clamp<int32_t>(frames, 0, kFramesPer10Ms);
    ring_->Write(block, static_cast<size_t>(frames) * channels);
    ++deliveries_;
    return true;
}

bool AudioRenderPath::Render(size_t frames, WriteFunction write, void* context, size_t& readable)
{
    std::lock_guard lock(mutex_);
    readable = 0;
    // Not configured, or already freed: nothing is written and readable stays 0.
    if (!ring_ || convert_.empty() || channels_ == 0)
        return false;
    // The convert buffer bounds one write. With 960 samples and 2 channels a chunk is 480 frames,
    // so a request for 1000 frames goes out as 480, 480 and 40.
    const size_t chunkFrames = convert_.size() / channels_;
    while (frames > 0) {
        const size_t chunk = std::min(frames, chunkFrames);
        // The callback runs with mutex_ held, so it must not call back into methods of this class
        // that lock it. A failure ends the call, though earlier chunks have already been written.
        if (FillConvertBuffer(chunk) != 0 || !write(convert_.data(), chunk, context))
            return false;
        frames -= chunk;
    }
    readable = ring_->ReadAvailable();
    return true;
}

// The converter's input: the ring into the convert buffer, silence where it runs short.
size_t AudioRenderPath::FillConvertBuffer(size_t frames)
{
    const size_t channels = channels_;
    // Clearing first means that frames the ring cannot supply come out as silence and not as
    // remains of the previous chunk.
    std::fill(convert_.begin(), convert_.end(), int16_t{0});
    const size_t read = ring_->Read(convert_.data(), frames * channels) / channels;
    if (read < frames)
        LOG(Logger::Warning, kCategory, "Buffer underrun starving output converter: %u/%u frames read/expected",
            static_cast<unsigned>(read), static_cast<unsigned>(frames));
    int waiting = 0;
    // Posts only when no wakeup is pending, so the count does not pile up while the worker is
    // busy. A failed post returns 1, which makes Render return false.
    if (sem_getvalue(&wakeup_, &waiting) == 0 && waiting <= 0 && sem_post(&wakeup_) != 0) {
        LOG(Logger::Error, kCategory, "semaphore_signal_all() error: %d", errno);
        return 1;
    }
    return 0;
}

} // namespace Halvoren::Stream
