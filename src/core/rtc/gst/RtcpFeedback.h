#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

typedef struct _GstBuffer GstBuffer;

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

} // namespace Halvoren::RTC::Gst
