#pragma once

#include "rtc/pc/DelayBasedEstimator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstPad GstPad;

namespace Halvoren::RTC::Gst {

struct TransportFeedback;

constexpr const char* kTransportSequenceUri = "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
// The id our offers give the transport-wide sequence number extension.
constexpr unsigned kTransportSequenceExtensionId = 3;

// The transport-wide sequence numbers of a connection's packets, given as they leave its RTP session
// (after the pacer, so that the time kept is the time on the wire, and after the session's own
// numbering, which knows nothing of packets sent again): every packet that carries the extension gets
// the next number, a packet sent again a new one. Kept for the last kHistory packets, to read the far
// side's transport-wide feedback against.
// Thread: Number on the session's sending streaming threads (a sender's and its retransmission
// thread), Resolve on the signalling thread; mutex_ guards everything below it.
class TransportSequence {
public:
    static constexpr size_t kHistory = 4096;

    // Numbers what leaves the RTP session's send_rtp_src pad.
    static void Attach(GstPad* sessionSendSrc, std::shared_ptr<TransportSequence> sequence);

    // False (and the buffer unchanged) when the packet has no such extension. The buffer must be
    // writable.
    bool Number(GstBuffer* rtpPacket, int64_t nowUs);
    // The packets a feedback message reports on, each once, that are still kept; others are left out.
    std::vector<TransportPacketResult> Resolve(const TransportFeedback& feedback);

private:
    struct Sent {
        uint16_t sequenceNumber = 0;
        int64_t sendUs = 0;
        size_t bytes = 0;
        bool kept = false;
    };

    std::mutex mutex_;
    uint16_t next_ = 1;
    std::array<Sent, kHistory> sent_ {};
};

} // namespace Halvoren::RTC::Gst
