// The statistics report built from webrtcbin's statistics and our own counters. The webrtcbin side is
// recorded: the get-stats replies of both peers of a loopback connection that sends VP8 (SSRC 152960356)
// and Opus (SSRC 757147015) from peer a to peer b, written with gst_structure_to_string.
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/StatsBuilder.h"

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace Halvoren::RTC;
using namespace Halvoren::RTC::Gst;

namespace {

// Both SSRCs are baked into the recorded files and, in decimal, into the ids of webrtcbin's
// records, such as "rtp-outbound-stream-stats_152960356". New recordings need new values here, or
// every lookup by Id() comes back empty.
constexpr uint32_t kVideoSsrc = 152960356;
constexpr uint32_t kAudioSsrc = 757147015;
// In microseconds. The report takes its timestamp from the caller, so the tests do not depend on a
// clock.
constexpr int64_t kNow = 5'000'000;

using Structure = std::unique_ptr<GstStructure, decltype(&gst_structure_free)>;

// A missing or empty file is only a non-fatal failure here and ends in a null Structure, so the
// caller must assert on the result before using it. The unique_ptr does not run its deleter on
// null.
Structure Recorded(const char* name)
{
    std::ifstream file(std::string(HALVOREN_STATS_FIXTURES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return Structure(gst_structure_from_string(text.str().c_str(), nullptr), gst_structure_free);
}

// The SSRC decides which webrtcbin record these counters complete; with one that no record has,
// the sender gets a record of its own, named after its mid. The counters hold no packets or bytes,
// so those figures can only come from webrtcbin.
OwnStats::VideoSender VideoSender(uint32_t ssrc)
{
    OwnStats::VideoSender sender;
    sender.mid = "video0";
    sender.ssrc = ssrc;
    sender.counters.framesEncoded = 120;
    sender.counters.keyFramesEncoded = 2;
    sender.counters.width = 320;
    sender.counters.height = 240;
    sender.counters.targetBps = 300000;
    sender.counters.totalEncodeTime = 0.75;
    sender.counters.framesDropped = 3;
    return sender;
}

OwnStats::Receiver VideoReceiver(uint32_t ssrc)
{
    OwnStats::Receiver receiver;
    receiver.kind = MediaType::VIDEO;
    receiver.mid = "0";
    receiver.ssrc = ssrc;
    receiver.trackId = "camera";
    receiver.codecName = "VP8";
    // The counters must be set before the arrows below may reach into them. The audio part stays
    // unset, which is why a video record must end up without an audio level.
    receiver.video = VideoReceiveCounters();
    receiver.video->framesDecoded = 118;
    receiver.video->freezeCount = 1;
    receiver.video->totalDecodeTime = 0.25;
    return receiver;
}

OwnStats::Receiver AudioReceiver(uint32_t ssrc)
{
    OwnStats::Receiver receiver;
    receiver.kind = MediaType::AUDIO;
    receiver.mid = "1";
    receiver.ssrc = ssrc;
    receiver.trackId = "microphone";
    receiver.codecName = "OPUS";
    receiver.audio = OwnStats::Receiver::Audio {0.25, 192000, 1.5};
    return receiver;
}

// Null covers both an id that is absent and a record of another type; the message tells them apart
// by printing the type found, or "none". The failure is not fatal, so callers assert on the
// pointer before reading through it.
template <typename T>
const T* Find(const RTCStatsReport& report, const std::string& id)
{
    const auto* stats = dynamic_cast<const T*>(report.Get(id));
    EXPECT_NE(stats, nullptr) << id << ": " << (report.Get(id) ? report.Get(id)->type() : "none");
    return stats;
}

std::string Id(const char* prefix, uint32_t ssrc)
{
    return std::string(prefix) + std::to_string(ssrc);
}

class StatsBuilder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a GStreamer
        // that did not start.
        ASSERT_TRUE(EnsureInitialized());
        // The recorded records name their type by webrtcbin's enum, which must exist to be read back.
        g_type_ensure(GST_TYPE_WEBRTC_STATS_TYPE);
    }
};

} // namespace

// The sending peer: our video sender completes the record of its own SSRC; the transport and the candidate
// pair count our bytes; webrtcbin's swapped candidate types come out the way the pair says.
TEST_F(StatsBuilder, SenderReportFromRecordedStatistics)
{
    const Structure recorded = Recorded("webrtcbin-stats-sender.txt");
    ASSERT_TRUE(recorded);
    // The report only borrows the structure: the unique_ptr still owns it and frees it when the
    // test ends. The audio sender is left out of OwnStats on purpose, for the checks on the audio
    // record below.
    const auto report = BuildStatsReport(recorded.get(), OwnStats {{VideoSender(kVideoSsrc)}, {}}, kNow);
    EXPECT_EQ(report->timestamp_us(), kNow);

    const auto* video = Find<RTCOutboundRtpStreamStats>(*report, Id("rtp-outbound-stream-stats_", kVideoSsrc));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->kind, "video");
    EXPECT_EQ(video->mid, "video0");
    EXPECT_EQ(video->ssrc, kVideoSsrc);
    // Packets and bytes are webrtcbin's, frames are ours: 121 packets against 120 frames shows
    // that the two sources were merged into one record and not mixed up.
    EXPECT_EQ(video->packets_sent, 121u);
    EXPECT_EQ(video->bytes_sent, 15278u);
    EXPECT_EQ(video->frames_encoded, 120u);
    EXPECT_EQ(video->key_frames_encoded, 2u);
    EXPECT_EQ(video->frames_dropped, 3u);
    EXPECT_EQ(video->total_encode_time, 0.75);
    EXPECT_EQ(video->frame_width, 320u);
    EXPECT_EQ(video->target_bitrate, 300000);
    EXPECT_EQ(video->active, true);
    EXPECT_EQ(video->transport_id, "transport-stats_webrtcdtlstransport0");

    // The audio sender's record stays as webrtcbin gave it.
    const auto* audio = Find<RTCOutboundRtpStreamStats>(*report, Id("rtp-outbound-stream-stats_", kAudioSsrc));
    ASSERT_TRUE(audio);
    // The kind is an optional, and this checks that it is unset: no sender of ours claimed the
    // record, so nothing filled it in.
    EXPECT_FALSE(audio->kind);
    EXPECT_EQ(audio->bytes_sent, 15922u);

    const auto* remote = Find<RTCRemoteInboundRtpStreamStats>(*report, Id("rtp-remote-inbound-stream-stats_", kVideoSsrc));
    ASSERT_TRUE(remote);
    // The value is exactly 44/65536, so it survives the conversion to double unchanged. The
    // fallback of -1 turns a missing value into a failed comparison.
    EXPECT_DOUBLE_EQ(remote->round_trip_time.value_or(-1), 0.00067138671875);
    EXPECT_EQ(remote->local_id, video->id());

    const auto pairs = report->GetStatsOfType<RTCIceCandidatePairStats>();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->local_candidate_id, "ice-candidate-local_1_10.213.0.1_52028");
    EXPECT_EQ(pairs[0]->remote_candidate_id, "ice-candidate-remote_1_10.213.0.1_53128");
    // Only the record that a sender in OwnStats claimed is counted: 15278 for video, not 15278 +
    // 15922 = 31200 with the audio.
    EXPECT_EQ(pairs[0]->bytes_sent, 15278u);
    EXPECT_EQ(pairs[0]->bytes_received, 0u);
    EXPECT_EQ(pairs[0]->state, "succeeded");

    const auto transports = report->GetStatsOfType<RTCTransportStats>();
    ASSERT_EQ(transports.size(), 1u);
    EXPECT_EQ(transports[0]->selected_candidate_pair_id, pairs[0]->id());
    EXPECT_EQ(transports[0]->bytes_sent, 15278u);

    const auto* local = Find<RTCIceCandidateStats>(*report, "ice-candidate-local_1_10.213.0.1_52028");
    const auto* far = Find<RTCIceCandidateStats>(*report, "ice-candidate-remote_1_10.213.0.1_53128");
    ASSERT_TRUE(local && far);
    // The side on which the pair names a candidate decides this flag.
    EXPECT_FALSE(local->is_remote);
    EXPECT_TRUE(far->is_remote);
    EXPECT_EQ(local->address, "10.213.0.1");
    EXPECT_EQ(local->port, 52028);
    EXPECT_EQ(far->candidate_type, "host");
    EXPECT_EQ(far->protocol, "udp");
}

// The receiving peer: each receiver completes the record of the SSRC its media came with, whatever the
// order of the receivers; without a known SSRC it takes a record no receiver claimed.
TEST_F(StatsBuilder, ReceiverReportFromRecordedStatistics)
{
    const Structure recorded = Recorded("webrtcbin-stats-receiver.txt");
    ASSERT_TRUE(recorded);
    // In the last case 0 stands for an SSRC not known yet. Video claims its record by SSRC, so the
    // one left for audio is 757147015, and the same expectations hold for all three cases.
    const struct {
        const char* label;
        std::vector<OwnStats::Receiver> receivers;
    } cases[] = {
        {"video first", {VideoReceiver(kVideoSsrc), AudioReceiver(kAudioSsrc)}},
        {"audio first", {AudioReceiver(kAudioSsrc), VideoReceiver(kVideoSsrc)}},
        {"audio SSRC not known yet", {VideoReceiver(kVideoSsrc), AudioReceiver(0)}},
    };
    for (const auto& c : cases) {
        const auto report = BuildStatsReport(recorded.get(), OwnStats {{}, c.receivers}, kNow);
        const auto* video = Find<RTCInboundRtpStreamStats>(*report, Id("rtp-inbound-stream-stats_", kVideoSsrc));
        const auto* audio = Find<RTCInboundRtpStreamStats>(*report, Id("rtp-inbound-stream-stats_", kAudioSsrc));
        ASSERT_TRUE(video && audio) << c.label;
        EXPECT_EQ(video->kind, "video") << c.label;
        EXPECT_EQ(video->track_identifier, "camera") << c.label;
        EXPECT_EQ(video->codec_id, "VP8") << c.label;
        EXPECT_EQ(video->mid, "0") << c.label;
        EXPECT_EQ(video->packets_received, 121u) << c.label;
        EXPECT_EQ(video->bytes_received, 15278u) << c.label;
        EXPECT_DOUBLE_EQ(video->jitter.value_or(-1), 0.0001) << c.label;
        EXPECT_EQ(video->frames_decoded, 118u) << c.label;
        EXPECT_EQ(video->total_decode_time, 0.25) << c.label;
        EXPECT_EQ(video->freeze_count, 1u) << c.label;
        // Fields of the other kind stay unset, here and for the audio record below, so counters
        // that landed on the wrong record would show.
        EXPECT_FALSE(video->audio_level) << c.label;

        EXPECT_EQ(audio->kind, "audio") << c.label;
        EXPECT_EQ(audio->track_identifier, "microphone") << c.label;
        EXPECT_EQ(audio->codec_id, "OPUS") << c.label;
        EXPECT_EQ(audio->packets_received, 197u) << c.label;
        EXPECT_EQ(audio->bytes_received, 15922u) << c.label;
        EXPECT_DOUBLE_EQ(audio->audio_level.value_or(-1), 0.25) << c.label;
        EXPECT_EQ(audio->total_samples_received, 192000u) << c.label;
        EXPECT_FALSE(audio->frames_decoded) << c.label;

        const auto transports = report->GetStatsOfType<RTCTransportStats>();
        ASSERT_EQ(transports.size(), 1u) << c.label;
        // Both receivers claimed a record, so both count: 15278 + 15922 = 31200.
        EXPECT_EQ(transports[0]->bytes_received, 15278u + 15922u) << c.label;
        EXPECT_EQ(transports[0]->bytes_sent, 0u) << c.label;
        // webrtcbin's own record of the RTCP it sends stays apart.
        const auto* rtcp = Find<RTCOutboundRtpStreamStats>(*report, "rtp-outbound-stream-stats_429996232");
        ASSERT_TRUE(rtcp) << c.label;
        // OwnStats has no senders here, so nothing may claim this outbound record and give it a
        // kind.
        EXPECT_FALSE(rtcp->kind) << c.label;
    }
}

// Without webrtcbin's answer, or with a stream webrtcbin has no record of, a report still names every
// stream of ours with our counters; records that are not structures, or hold junk, are skipped.
TEST_F(StatsBuilder, OwnCountersStandWhereWebrtcbinHasNoRecord)
{
    // No record has SSRC 42 or 43, so the ids below come from the mids: "outbound-video0" and
    // "inbound-0". A known SSRC without a match does not take over an unclaimed record, as an SSRC
    // of 0 does.
    const OwnStats own {{VideoSender(42)}, {VideoReceiver(43)}};
    // The field "count" is no structure and adds nothing. The nested inbound-rtp still counts as
    // one record, although its ssrc and jitter are strings where numbers belong.
    const Structure junk(gst_structure_from_string("application/x-webrtc-stats, count=(int)3, "
                                                   "odd=(structure)\"inbound-rtp\\,\\ ssrc\\=(string)junk\\,\\ jitter\\=(string)x\\;\"",
                                                   nullptr),
                         gst_structure_free);
    ASSERT_TRUE(junk);
    const Structure recorded = Recorded("webrtcbin-stats-sender.txt");
    const struct {
        const char* label;
        const GstStructure* webrtcbin;
        size_t records; // of webrtcbin's that stay
    } cases[] = {
        {"no answer", nullptr, 0},
        {"junk", junk.get(), 1},
        {"no record of our SSRCs", recorded.get(), 3},
    };
    for (const auto& c : cases) {
        const auto report = BuildStatsReport(c.webrtcbin, own, kNow);
        const auto* outbound = Find<RTCOutboundRtpStreamStats>(*report, "outbound-video0");
        const auto* inbound = Find<RTCInboundRtpStreamStats>(*report, "inbound-0");
        ASSERT_TRUE(outbound && inbound) << c.label;
        EXPECT_EQ(outbound->kind, "video") << c.label;
        EXPECT_EQ(outbound->frames_encoded, 120u) << c.label;
        // Unset, not zero: without a webrtcbin record the number of bytes is unknown, which
        // differs from nothing sent.
        EXPECT_FALSE(outbound->bytes_sent) << c.label;
        EXPECT_EQ(inbound->frames_decoded, 118u) << c.label;
        EXPECT_EQ(inbound->track_identifier, "camera") << c.label;
        size_t rtpRecords = report->GetStatsOfType<RTCInboundRtpStreamStats>().size()
            + report->GetStatsOfType<RTCOutboundRtpStreamStats>().size();
        // The 2 are our own outbound and inbound records, giving totals of 2, 3 and 5. A lower
        // total would mean that one of ours was merged into a foreign record.
        EXPECT_EQ(rtpRecords, 2 + c.records) << c.label;
    }
}
