// A receiver's NACK leaves soon after the jitter buffer asks for the packet, as a browser's leaves at
// once: rtpsession lets one early feedback packet go between two regular reports, which by default it
// spaced by its share of the bandwidth, and a request waited for its slot up to that long. Real
// rtpsession, its report timer on a test clock (the default system clock for the test's length).
#include "rtc/gst/RtcpFeedback.h"

#include <gst/check/gstharness.h>
#include <gst/check/gsttestclock.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

// Named: in a unity build this file shares its unit with others.
namespace PromptFeedbackTesting {

constexpr guint kSsrc = 0x1234;
constexpr guint kAudioSsrc = 0x5678; // more than one stream, as a bundle carries
constexpr GstClockTime kFrame = 33 * GST_MSECOND;

// The sequence numbers the report's NACKs ask for.
std::vector<uint16_t> NackedIn(GstBuffer* rtcp)
{
    std::vector<uint16_t> nacked;
    GstRTCPBuffer buffer = GST_RTCP_BUFFER_INIT;
    if (!gst_rtcp_buffer_map(rtcp, GST_MAP_READ, &buffer))
        return nacked;
    GstRTCPPacket packet;
    for (bool more = gst_rtcp_buffer_get_first_packet(&buffer, &packet); more; more = gst_rtcp_packet_move_to_next(&packet)) {
        if (gst_rtcp_packet_get_type(&packet) != GST_RTCP_TYPE_RTPFB || gst_rtcp_packet_fb_get_type(&packet) != GST_RTCP_RTPFB_TYPE_NACK)
            continue;
        const guint8* fci = gst_rtcp_packet_fb_get_fci(&packet);
        for (guint16 word = 0; fci && word < gst_rtcp_packet_fb_get_fci_length(&packet); ++word) {
            const uint16_t first = uint16_t(fci[4 * word] << 8 | fci[4 * word + 1]);
            const uint16_t following = uint16_t(fci[4 * word + 2] << 8 | fci[4 * word + 3]);
            nacked.push_back(first);
            for (int bit = 0; bit < 16; ++bit)
                if (following & (1 << bit))
                    nacked.push_back(uint16_t(first + bit + 1));
        }
    }
    gst_rtcp_buffer_unmap(&buffer);
    return nacked;
}

GstBuffer* Packet(guint ssrc, uint16_t sequenceNumber, GstClockTime at)
{
    GstBuffer* buffer = gst_rtp_buffer_new_allocate(200, 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp);
    gst_rtp_buffer_set_payload_type(&rtp, 96);
    gst_rtp_buffer_set_seq(&rtp, sequenceNumber);
    gst_rtp_buffer_set_timestamp(&rtp, guint32(sequenceNumber * 3000));
    gst_rtp_buffer_set_ssrc(&rtp, ssrc);
    gst_rtp_buffer_unmap(&rtp);
    GST_BUFFER_DTS(buffer) = GST_BUFFER_PTS(buffer) = at;
    return buffer;
}

struct FeedbackRun {
    // The longest time, on the session's clock, from a NACK's request to the report that carries it.
    GstClockTime longestNackDelay = 0;
    int reports = 0;           // RTCP compound packets the session sent
    int reportsWithoutNack = 0; // of those, the ones that carry no NACK
    GstClockTime length = 0;
};

// A video and an audio stream of 30 packets a second come in for ten seconds; when asking, a packet
// is asked for again every 66 ms.
FeedbackRun RunSession(bool prompt, bool ask)
{
    GstClock* clock = gst_test_clock_new_with_start_time(GST_SECOND);
    gst_system_clock_set_default(clock);
    GstElement* element = gst_element_factory_make("rtpsession", nullptr);
    g_object_set(element, "rtp-profile", GST_RTP_PROFILE_AVPF, nullptr);
    GObject* session = nullptr;
    g_object_get(element, "internal-session", &session, nullptr);
    if (prompt)
        Halvoren::RTC::Gst::SetPromptFeedback(session);
    g_object_unref(session);
    GstHarness* rtp = gst_harness_new_with_element(element, "recv_rtp_sink", "recv_rtp_src");
    GstHarness* rtcp = gst_harness_new_with_element(element, nullptr, "send_rtcp_src");
    gst_object_unref(element);
    gst_harness_set_src_caps_str(rtp, "application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96,"
                                      "rtcp-fb-nack=(boolean)true");

    FeedbackRun run;
    GstClockTime& longest = run.longestNackDelay;
    uint16_t sequenceNumber = 0;
    std::map<uint16_t, GstClockTime> requestedAt; // by sequence number
    const GstClockTime end = GST_SECOND + 10 * GST_SECOND;
    GstClockTime nextPacket = GST_SECOND;
    while (gst_clock_get_time(clock) < end) {
        // The packets due by now, and, once the session knows the stream, every other packet's
        // predecessor asked for again.
        const GstClockTime now = gst_clock_get_time(clock);
        while (nextPacket <= now) {
            gst_harness_push(rtp, Packet(kSsrc, sequenceNumber, nextPacket));
            gst_harness_push(rtp, Packet(kAudioSsrc, sequenceNumber, nextPacket));
            if (ask && sequenceNumber % 2 == 1 && sequenceNumber > 10) {
                GstStructure* request = gst_structure_new("GstRTPRetransmissionRequest", "seqnum", G_TYPE_UINT, guint(sequenceNumber - 1),
                                                          "ssrc", G_TYPE_UINT, kSsrc, "deadline", G_TYPE_UINT, 500u, nullptr);
                gst_harness_push_upstream_event(rtp, gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, request));
                requestedAt.emplace(uint16_t(sequenceNumber - 1), now);
            }
            ++sequenceNumber;
            nextPacket += kFrame;
        }
        // The report timer's thread takes it in and waits for its next time (a wait missed here makes
        // a delay longer, never shorter).
        g_usleep(2000);
        while (GstBuffer* report = gst_harness_try_pull(rtcp)) {
            const std::vector<uint16_t> nackedInReport = NackedIn(report);
            ++run.reports;
            run.reportsWithoutNack += nackedInReport.empty();
            for (uint16_t nacked : nackedInReport)
                if (const auto found = requestedAt.find(nacked); found != requestedAt.end()) {
                    longest = std::max(longest, now - found->second);
                    requestedAt.erase(found);
                }
            gst_buffer_unref(report);
        }
        while (GstBuffer* buffer = gst_harness_try_pull(rtp))
            gst_buffer_unref(buffer);
        // On to the report timer's next wake-up or the next packet, whichever comes first.
        GstClockID id = nullptr;
        if (gst_test_clock_peek_next_pending_id(GST_TEST_CLOCK(clock), &id)) {
            const GstClockTime due = gst_clock_id_get_time(id);
            gst_clock_id_unref(id);
            if (due <= nextPacket) {
                gst_test_clock_crank(GST_TEST_CLOCK(clock));
                continue;
            }
        }
        gst_test_clock_set_time(GST_TEST_CLOCK(clock), std::max(nextPacket, gst_clock_get_time(clock)));
    }
    // A request never answered counts as the whole run.
    for (const auto& [nacked, at] : requestedAt)
        longest = std::max(longest, end - at);
    run.length = end - GST_SECOND;
    gst_harness_teardown(rtcp);
    gst_harness_teardown(rtp);
    gst_system_clock_set_default(nullptr);
    gst_object_unref(clock);
    return run;
}

TEST(PromptFeedback, AReceiversNackLeavesWithinAShortReportInterval)
{
    gst_init(nullptr, nullptr);
    const GstClockTime byDefault = RunSession(false, true).longestNackDelay;
    const GstClockTime prompt = RunSession(true, true).longestNackDelay;
    // The shortest regular interval is 20 ms, randomised by up to half of it either way; the rest is
    // room for the test's own steps (a frame) on a busy machine. By default: most of half a second.
    EXPECT_LE(prompt, 100 * GST_MSECOND) << "by default: " << byDefault / GST_MSECOND << " ms";
    EXPECT_GT(byDefault, prompt) << "prompt: " << prompt / GST_MSECOND << " ms";
}

// Prompt feedback must not cost regular reports at the feedback's pace: a browser sends about one a
// second, and at 20 ms apart they were a fifth of a 500 kbit/s link. Feedback rides its own packets.
TEST(PromptFeedback, RegularReportsComeAboutOnceASecond)
{
    gst_init(nullptr, nullptr);
    const FeedbackRun quiet = RunSession(true, false);
    const double seconds = double(quiet.length) / GST_SECOND;
    EXPECT_GE(quiet.reports, int(seconds / 2)) << "a receiver still reports";
    EXPECT_LE(quiet.reports, int(seconds * 1.5)) << quiet.reports << " reports in " << seconds << " s";

    // Asked for every 66 ms, the requests go out as they come, each carried by a packet of its own;
    // the reports that carry none stay about one a second.
    const FeedbackRun asking = RunSession(true, true);
    EXPECT_LE(asking.reportsWithoutNack, int(seconds * 1.5)) << asking.reports << " packets in all";
}

} // namespace PromptFeedbackTesting
