#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GObject GObject;

namespace Halvoren::RTC::Gst {

// A transport-wide feedback message (RTPFB 15): of the packets numbered from baseSequence on, when
// each arrived on the receiver's clock (its reference time plus the deltas, in microseconds), or
// nullopt for one it has not received.
struct TransportFeedback {
    uint16_t baseSequence = 0;
    uint8_t feedbackCount = 0;
    std::vector<std::optional<int64_t>> arrivalsUs;
};

// What a received RTCP compound packet says about our sending streams: the receiver's bitrate cap
// (REMB), the loss each report block gives for one of our SSRCs and the transport-wide feedback.
struct RtcpFeedback {
    struct ReportBlock {
        uint32_t ssrc = 0;
        double fractionLost = 0;
    };
    std::optional<int64_t> rembBps;
    std::vector<uint32_t> rembSsrcs;
    std::vector<ReportBlock> reports;
    std::vector<TransportFeedback> transport;
    // Feedback messages within the packet that do not parse (logged and left out).
    int malformed = 0;
};

// The FCI of a transport-wide feedback message; nullopt when it does not parse.
std::optional<TransportFeedback> ParseTransportFeedback(const uint8_t* fci, size_t size);

// nullopt when the packet is not valid RTCP (it comes from the network and is dropped then).
std::optional<RtcpFeedback> ParseRtcpFeedback(const uint8_t* data, size_t size);

// rtpsession sends NACKs and PLIs early in a compound packet whose receiver report has no report block,
// from our own (receive-only) SSRC. The media server tells which of its streams an RTCP packet is about
// by the first report block only, and drops a packet without one: this adds a receiver report with one
// block for the stream the first feedback names. False, and the packet unchanged, when it has a report
// block already, names no stream, or has no room.
bool AddReportBlockForFeedback(GstBuffer* rtcpPacket);

// The media server also takes a whole compound packet for the stream its first report block is about,
// and measures that stream's round trip from it alone: with the blocks for audio and video in one
// packet, the stream whose block came first got every measurement and the other none, and Janus keeps
// no packets to send again for a video stream whose round trip it never measured (our NACKs for it went
// unanswered for the whole call). This puts first the block of the stream that the packet's feedback
// names and otherwise takes the blocks in turn (turn: any number that changes from packet to packet).
// False when the packet has fewer than two blocks or is not RTCP; the blocks change places only.
bool OrderReportBlocks(GstBuffer* rtcpPacket, unsigned turn);

// Sets an RTP session (rtpsession's internal one) to send feedback as soon as it can, as a browser
// does, and its regular reports about once a second. rtpsession sends feedback early only once
// between two regular reports, by default at least 5 s apart, and spaces its reports by its share of
// the bandwidth, for a subscriber about 100 ms apart: a NACK or a key-frame request waited up to that
// long, and a lost packet's answers came too late for the jitter buffer's wait. Regular reports
// every 20 ms instead cost about 100 kbit/s on a publishing connection.
void SetPromptFeedback(GObject* rtpSession);

} // namespace Halvoren::RTC::Gst
