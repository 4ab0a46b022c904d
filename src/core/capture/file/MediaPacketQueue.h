#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

struct AVPacket;

namespace Halvoren::Stream {

// Encoded packets from the media-file capture's reader to one of its decoders, at most kCapacity.
// The decoder takes packets and calls its decoder while holding mutex (so that a seek's flush never
// falls between its calls); the reader waits for room on notFull. Any thread; mutex guards packets and
// consumerGone.
struct MediaPacketQueue {
    static constexpr size_t kCapacity = 5000;

    MediaPacketQueue() = default;
    ~MediaPacketQueue() { Clear(); }
    MediaPacketQueue(const MediaPacketQueue&) = delete;
    MediaPacketQueue& operator=(const MediaPacketQueue&) = delete;

    // Appends the packet (owned from now on), waiting for room while running and not interrupted (a
    // seek request). A packet that cannot go in (the wait was given up, or the consumer is gone) is
    // freed; false then. Whoever clears running or sets interrupted wakes notFull.
    bool Append(AVPacket* packet, const std::atomic<bool>& running, const std::atomic<bool>& interrupted);
    // The consumer ended: what comes later is dropped, and a waiting reader returns at once.
    void CloseConsumer();
    // Frees every queued packet; the caller holds mutex.
    void Clear();

    std::deque<AVPacket*> packets;
    std::condition_variable notEmpty;
    std::condition_variable notFull;
    std::mutex mutex;
    bool consumerGone = false;
};

} // namespace Halvoren::Stream
