#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GObject GObject;

namespace Halvoren::RTC::Gst {

// What a received RTCP compound packet says about our sending streams: the receiver's bitrate cap
// (REMB) and the loss each report block gives for one of our SSRCs.
struct RtcpFeedback {
    struct ReportBlock {
        uint32_t ssrc = 0;
        double fractionLost = 0;
    };
    std::optional<int64_t> rembBps;
    std::vector<uint32_t> rembSsrcs;
    std::vector<ReportBlock> reports;
};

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

// Sets an RTP session (rtpsession's internal one) to send feedback as soon as it can. rtpsession sends
// feedback early only once between two regular reports, by default at least 5 s apart, and spaces its
// reports by its share of the bandwidth, for a subscriber about 100 ms apart: a NACK or a key-frame
// request waited up to that long, where a browser sends it at once, and a lost packet's answers came
// too late for the jitter buffer's wait. With these the reports come every 20 ms or so: about 30 kbit/s
// of reports on each connection.
void SetPromptFeedback(GObject* rtpSession);

} // namespace Halvoren::RTC::Gst
