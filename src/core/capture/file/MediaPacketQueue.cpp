/*
 * Hands packets from a reader to a decoder through a bounded queue that owns them; Append blocks
 * while it is full, and CloseConsumer empties it and releases a blocked reader.
 */
#include "capture/file/MediaPacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace Halvoren::Stream {

bool MediaPacketQueue::Append(AVPacket* packet, const std::atomic<bool>& running,
                              const std::atomic<bool>& interrupted)
{
    std::unique_lock lock(mutex);
    while (running && !interrupted && !consumerGone) {
        if (packets.size() < kCapacity) {
            packets.push_back(packet);
            notEmpty.notify_one();
            return true;
        }
        // Waiting releases mutex; after any wake-up, even a spurious one, all conditions are
        // checked again.
        notFull.wait(lock);
    }
    av_packet_free(&packet);
    return false;
}

void MediaPacketQueue::CloseConsumer()
{
    std::lock_guard lock(mutex);
    consumerGone = true;
    Clear();
    notFull.notify_all();
}

void MediaPacketQueue::Clear()
{
    for (AVPacket* packet : packets)
        av_packet_free(&packet);
    packets.clear();
}

} // namespace Halvoren::Stream
