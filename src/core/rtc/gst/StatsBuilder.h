#pragma once

#include "rtc/gst/MediaStreams.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/pc/RTCStatsReport.h"
#include "rtc/pc/RtpParameters.h"

#include <optional>
#include <string>
#include <vector>

typedef struct _GstStructure GstStructure;

namespace Halvoren::RTC::Gst {

class Transceiver;

// What our own state knows of the streams, which webrtcbin's statistics lack or mislabel.
struct OwnStats {
    struct VideoSender {
        std::optional<std::string> mid;
        uint32_t ssrc = 0;
        VideoSendCounters counters;
        RetransmissionCounters retransmission;
        bool active = true;
    };
    struct Receiver {
        MediaType kind = MediaType::AUDIO;
        std::optional<std::string> mid;
        uint32_t ssrc = 0; // 0 until its first packet arrived
        std::string trackId;
        std::string codecName;
        std::optional<VideoReceiveCounters> video;
        struct Audio {
            double level = 0;
            uint64_t totalSamples = 0;
            double totalEnergy = 0;
        };
        std::optional<Audio> audio;
    };
    std::vector<VideoSender> videoSenders;
    std::vector<Receiver> receivers; // those whose media arrives
};

// Reads our counters of every transceiver. Thread: any; the streams guard their own counters.
OwnStats CollectOwnStats(const std::vector<scoped_refptr<Transceiver>>& transceivers);

// webrtcbin's get-stats reply (null when it gave none) corrected and completed from our own state: each
// RTP stream record is the one of our stream's SSRC and gets its kind, mid, track and codec from us (webrtcbin
// calls every stream of a bundle by the kind of its first); transport and candidate-pair bytes are the
// sums of ours; local and remote candidates as the candidate pair says (webrtcbin swaps their types).
scoped_refptr<RTCStatsReport> BuildStatsReport(const GstStructure* webrtcbinStats, const OwnStats& own, int64_t nowUs);

} // namespace Halvoren::RTC::Gst
