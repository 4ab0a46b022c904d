#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace Halvoren::RTC::Gst {

struct RetransmissionCounters {
    uint64_t requests = 0;    // sequence numbers the far side asked for again
    uint64_t packetsSent = 0; // packets sent again
    uint64_t bytesSent = 0;
};

// The last second of a video sender's RTP packets, sent again on the stream's own SSRC and sequence
// number when the far side's NACK asks for one, as libwebrtc does without an RTX stream. A packet asked
// for goes out with the payloader's next packet, on the payloader's streaming thread: pushing from the
// RTCP thread that carries the request would cross the RTP session's locks.
// Thread: Store and TakeDue on the payloader's streaming thread (its probe), Request on rtpsession's
// RTCP thread, counters() from any; mutex_ guards everything.
class RetransmissionBuffer : public std::enable_shared_from_this<RetransmissionBuffer> {
public:
    RetransmissionBuffer() = default;
    ~RetransmissionBuffer();
    RetransmissionBuffer(const RetransmissionBuffer&) = delete;
    RetransmissionBuffer& operator=(const RetransmissionBuffer&) = delete;

    // Keeps what leaves the payloader's source pad, and sends again there what was asked for.
    void Attach(GstPad* payloaderSrc);
    RetransmissionCounters counters() const;

    void Store(GstBuffer* rtpPacket, int64_t nowUs);
    // False when the packet is no longer kept.
    bool Request(uint16_t sequenceNumber);
    // The packets asked for since the last call, to be pushed again (references the caller owns).
    std::vector<GstBuffer*> TakeDue();

    static constexpr int64_t kKeepUs = 1'000'000;
    static constexpr size_t kMaxPackets = 4096;

private:
    struct Packet {
        uint16_t sequenceNumber;
        int64_t storedUs;
        GstBuffer* buffer;
        bool pending;
    };

    mutable std::mutex mutex_;
    std::deque<Packet> packets_; // in sending order
    std::vector<GstBuffer*> due_;
    RetransmissionCounters counters_;
};

// The sequence numbers a video receiver's jitter buffer asked for again. Without an RTX stream the far
// side sends a packet again on the stream's own SSRC, and the jitter buffer would take it for a late
// original: it counts only packets marked as sent again (its statistics' retransmitted packets), and
// leaves those out of its jitter and packet-spacing estimates. A packet that answers a request is
// marked before the jitter buffer takes it.
// Thread: Asked on the jitter buffer's timer thread (its requests), Answers on the streaming thread of
// the received packets; mutex_ guards everything.
class AskedForPackets {
public:
    // Watches the requests leaving the jitter buffer's sink pad and marks the packets that answer them.
    static void Attach(GstElement* jitterBuffer);

    void Asked(uint16_t sequenceNumber, int64_t nowUs);
    // True, once, for a packet asked for within kKeepUs.
    bool Answers(uint16_t sequenceNumber, int64_t nowUs);

    // Longer than any jitter buffer waits for a packet.
    static constexpr int64_t kKeepUs = 2'000'000;
    static constexpr size_t kMaxAsked = 1024;

private:
    struct Request {
        uint16_t sequenceNumber;
        int64_t askedUs;
    };

    std::mutex mutex_;
    std::deque<Request> asked_; // in the order asked
};

} // namespace Halvoren::RTC::Gst
