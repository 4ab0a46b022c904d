#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    // True, once for each, when packets have been missing for StalledAfterUs(), not yet kGiveUpUs.
    bool TakeStalled(int64_t nowUs);
    // Whether a packet TakeStalled reported is still missing (and not yet given up).
    bool StalledStillMissing(int64_t nowUs);
    // How long a packet may be missing before the receiver asks for a key frame.
    int64_t StalledAfterUs(int64_t nowUs) const;

    static constexpr size_t kWindow = 1024;
    static constexpr int64_t kGiveUpUs = 1'000'000;
    // The media server sends a packet again at most once in 200 ms and keeps it not much longer, so a
    // packet whose first answer was lost comes 220-290 ms after its gap, or never. A sender that makes
    // key frames only when asked (a browser) leaves a packet lost for good frozen until the key frame
    // asked for comes, 120-250 ms later: asked for at 200 ms the stall mostly stays under half a
    // second. (The server passes a publisher at most one request a second; one asked for sooner after
    // the last waits for that, so a second stall within a second lasts longer.)
    static constexpr int64_t kStalledUs = 200'000;
    // A sender that refreshes its key frames on a lossy link (ours, every half second) ends such a stall
    // soon anyway, and each key frame more is a large picture more to lose packets of: asked for at
    // 200 ms, before most second answers come, a receiver of a 1080p stream at 5 % loss asked for six
    // times as many key frames and showed some 3 % fewer frames than at 300 ms.
    static constexpr int64_t kStalledRefreshedUs = 300'000;
    // Key frames that began at most this far apart, the newest as recently, are taken for a refresh.
    static constexpr int64_t kRefreshSeenUs = 1'000'000;

private:
    struct Slot {
        uint16_t sequenceNumber = 0;
        bool used = false;
        bool received = false;
        uint32_t rtpTimestamp = 0;
        int64_t missingSinceUs = 0;
    };
    Slot& SlotOf(uint16_t sequenceNumber) { return slots_[sequenceNumber % kWindow]; }
    // A key frame sent after the newest known began to arrive.
    void KeyFrameBegan(int64_t nowUs);
    const Slot* Find(uint16_t sequenceNumber) const;

    std::array<Slot, kWindow> slots_ {};
    std::optional<uint16_t> highest_;
    // Packets before this one were all sent before the newest key frame.
    std::optional<uint16_t> keyFrameBound_;
    std::optional<uint32_t> keyFrameTimestamp_;
    // When the two newest key frames began to arrive, the newest first.
    std::array<std::optional<int64_t>, 2> keyFramesAtUs_;
    // Packets as they went missing, oldest first, until received, stalled or out of the window.
    std::deque<uint16_t> missing_;
    // The stalled ones, oldest first, until received, given up or out of the window.
    std::deque<uint16_t> stalled_;
};

// Gives up, at once, the packets a video stream's jitter buffer still waits for that were sent before
// the key frame the receiver waits for: their frames will be dropped anyway, and the jitter buffer lets
// nothing go past a gap until each is in or given up (which, with a retransmission or two, takes up to
// its whole latency). Each such packet is filled with a payload-less placeholder of its sequence number;
// the placeholders leave the jitter buffer in order and are dropped before the depayloader
// (DropPlaceholderPackets), which sees the jump of sequence numbers as a gap before the key frame.
// waitingForKeyFrame: whether the receiver drops everything up to the next key frame. stalled: called
// when a packet has been missing for ReceivedPackets::StalledAfterUs(); the receiver asks for a key frame
// then, while the jitter buffer still waits for the packet, and the next key frame goes on as one the
// receiver waits for (what was sent before it and is still missing is given up).
// Thread: the probe, and with it both functions, runs on the streaming thread of the received packets.
void AttachKeyFrameCatchUp(GstElement* jitterBuffer, const std::string& codec, std::function<bool()> waitingForKeyFrame,
                           std::function<void()> stalled = {});

// Drops, on the depayloader's sink pad, RTP packets without payload: the placeholders, and padding,
// nothing a depayloader can use. Probes added to that pad before still see them.
void DropPlaceholderPackets(GstElement* depayloader);

} // namespace Halvoren::RTC::Gst
