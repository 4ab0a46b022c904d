#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace Halvoren::RTC::Gst {

class RtpPacer;

struct RetransmissionCounters {
    uint64_t requests = 0;    // sequence numbers the far side asked for again
    uint64_t packetsSent = 0; // packets sent again
    uint64_t bytesSent = 0;
    uint64_t packetsTooOld = 0;    // copies left out: past what the receiver can still use
    uint64_t packetsOverBudget = 0; // copies left out: over the pacer's retransmission budget
    uint64_t packetsKept = 0;     // packets sent the first time
    uint64_t packetsAskedFor = 0; // of those, the ones asked for again at least once
};

// The last second of a video sender's RTP packets, sent again on the stream's own SSRC and sequence
// number when the far side's NACK asks for one, as libwebrtc does without an RTX stream. An answer goes
// out at once from a thread of its own, pushed on the payloader's source pad: waiting for the
// payloader's next packet would hold it for up to a frame, and pushing from the RTCP thread that
// carries the request would cross the RTP session's locks. The media server asks at most twice for a
// packet, about 150 ms apart, and then forwards the gap: each answer goes out twice, kCopyGapUs apart,
// so that one lost copy does not cost a key frame. The media server's SRTP layer drops the copy it does
// not need as a replay. While the link is full (SetLinkFull) a request gets one copy: the loss is
// then the queue overflowing, and a second copy only adds to it. A copy that would leave more than
// kUsableUs after its packet first went is left out, as is one over the pacer's retransmission
// budget (SetPacer): the subscribers' jitter buffers have given up on it by then.
// Thread: Store on the payloader's streaming thread (its probe), Request on rtpsession's RTCP thread,
// RepeatNewestFrames on the encoder's, the pushes on sender_, SetLinkFull from the signalling thread,
// counters() from any; mutex_ guards everything below it.
class RetransmissionBuffer : public std::enable_shared_from_this<RetransmissionBuffer> {
public:
    RetransmissionBuffer() = default;
    ~RetransmissionBuffer();
    RetransmissionBuffer(const RetransmissionBuffer&) = delete;
    RetransmissionBuffer& operator=(const RetransmissionBuffer&) = delete;

    // Keeps what leaves the payloader's source pad, and sends again there what is asked for.
    void Attach(GstPad* payloaderSrc);
    // The pacer after the payloader, whose retransmission budget the copies need room in.
    void SetPacer(std::shared_ptr<RtpPacer> pacer);
    void SetLinkFull(bool full);
    RetransmissionCounters counters() const;

    void Store(GstBuffer* rtpPacket, int64_t nowUs);
    // False when the packet is no longer kept.
    bool Request(uint16_t sequenceNumber);
    // Right before a key frame: the packets of the newest kRepeatedFrames frames (those sent within
    // kRepeatWithinUs) go out once more, unasked, ahead of it. A browser decodes a key frame as soon as
    // it is whole and drops the frames before it that still wait for a packet. The media server asks
    // for a missing packet only when a packet comes at least 12 ms after it saw the gap: for the last
    // frame before a key frame, and the last packet of the one before, that is a packet of the key
    // frame or of the frame after it, so the answer came a round trip after the key frame and those
    // frames were lost to every subscriber.
    void RepeatNewestFrames(int64_t nowUs);

    static constexpr int64_t kKeepUs = 1'000'000;
    static constexpr size_t kMaxPackets = 4096;
    static constexpr int kCopies = 2;
    static constexpr int64_t kUsableUs = 500'000;
    static constexpr int64_t kCopyGapUs = 5'000;
    static constexpr int kRepeatedFrames = 2;
    static constexpr int64_t kRepeatWithinUs = 100'000;

private:
    struct Packet {
        uint16_t sequenceNumber;
        int64_t storedUs;
        GstBuffer* buffer;
        bool pending;  // its first copy waits to go out
        bool askedFor; // requested at least once
        bool endsFrame; // the RTP marker: the last packet of a video frame
    };
    struct Due {
        GstBuffer* buffer;
        int64_t atUs;
        bool first;
        uint16_t sequenceNumber;
        int64_t storedUs;
    };

    void Send();

    GstPad* pad_ = nullptr; // set before sender_ starts
    std::thread sender_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool linkFull_ = false;
    std::shared_ptr<RtpPacer> pacer_;
    std::deque<Packet> packets_; // in sending order
    std::vector<Due> due_;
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
