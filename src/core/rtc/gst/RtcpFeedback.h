#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

} // namespace Halvoren::RTC::Gst
