#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace Halvoren::RTC::Gst {

// What an RTP packet's payload says about the key frame it may carry.
enum class KeyFramePart {
    kNone,   // not (as far as this packet shows) part of a key frame
    kStart,  // the first packet of a key frame
    kWithin, // a packet of a key frame that may not be its first
};

// VP8, VP9, AV1 and H.264 payloads; any other codec's are kNone.
KeyFramePart KeyFramePartOf(const std::string& codec, const uint8_t* payload, size_t size);

// The sequence numbers of a video stream as its packets reach the jitter buffer: which ones are still
// missing, and where the newest key frame began. While the receiver waits for a key frame, whatever
// was sent before one is of no use, and its missing packets need not hold the key frame back.
// Thread: one (the streaming thread of the received packets).
class ReceivedPackets {
public:
    void OnPacket(uint16_t sequenceNumber, uint32_t rtpTimestamp, KeyFramePart part, int64_t nowUs);
    // The missing packets sent before the newest key frame, oldest first, once; empty without a key
    // frame since the last call. Packets missing longer than kGiveUpUs are not listed (the jitter buffer
    // gave them up long ago).
    std::vector<uint16_t> TakeMissingBeforeKeyFrame(int64_t nowUs);

    static constexpr size_t kWindow = 1024;
    static constexpr int64_t kGiveUpUs = 1'000'000;

private:
    struct Slot {
        uint16_t sequenceNumber = 0;
        bool used = false;
        bool received = false;
        uint32_t rtpTimestamp = 0;
        int64_t missingSinceUs = 0;
    };
    Slot& SlotOf(uint16_t sequenceNumber) { return slots_[sequenceNumber % kWindow]; }
    const Slot* Find(uint16_t sequenceNumber) const;

    std::array<Slot, kWindow> slots_ {};
    std::optional<uint16_t> highest_;
    // Packets before this one were all sent before the newest key frame.
    std::optional<uint16_t> keyFrameBound_;
    std::optional<uint32_t> keyFrameTimestamp_;
};

// Gives up, at once, the packets a video stream's jitter buffer still waits for that were sent before
// the key frame the receiver waits for: their frames will be dropped anyway, and the jitter buffer lets
// nothing go past a gap until each is in or given up (which, with a retransmission or two, takes up to
// its whole latency). Each such packet is filled with a payload-less placeholder of its sequence number;
// the placeholders leave the jitter buffer in order and are dropped before the depayloader
// (DropPlaceholderPackets), which sees the jump of sequence numbers as a gap before the key frame.
// waitingForKeyFrame: whether the receiver drops everything up to the next key frame.
// Thread: the probe runs on the streaming thread of the received packets.
void AttachKeyFrameCatchUp(GstElement* jitterBuffer, const std::string& codec, std::function<bool()> waitingForKeyFrame);

// Drops, on the depayloader's sink pad, RTP packets without payload: the placeholders, and padding,
// nothing a depayloader can use. Probes added to that pad before still see them.
void DropPlaceholderPackets(GstElement* depayloader);

} // namespace Halvoren::RTC::Gst
