// A video sender's answers to NACKs, through a pad pair standing in for the payloader and the element
// after it: what passed is kept, a packet asked for goes out again at once and twice (the media server
// asks only twice for a packet, so a single lost copy would cost a key frame), the copies are not kept
// as new packets, a packet past the kept second is no longer answered, and ahead of a key frame the
// newest frames go out once more.
#include "rtc/base/TimeUtils.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/gst/RtpPacer.h"
#include "RtpTestPacket.h"

#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Halvoren::RTC::TimeMicros;
using Halvoren::RTC::Gst::RetransmissionBuffer;
using Halvoren::RTC::Gst::RtpPacer;

namespace {

struct ArrivedAgain {
    uint16_t sequenceNumber;
    int64_t atUs;
};

// The pad the payloader pushes on, linked to a sink pad that notes each packet.
class PayloaderPads {
public:
    PayloaderPads()
    {
        gst_init(nullptr, nullptr);
        src = gst_pad_new("src", GST_PAD_SRC);
        sink = gst_pad_new("sink", GST_PAD_SINK);
        gst_pad_set_chain_function_full(
            sink,
            [](GstPad* pad, GstObject*, GstBuffer* buffer) {
                auto* self = static_cast<PayloaderPads*>(gst_pad_get_element_private(pad));
                GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
                if (gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
                    const uint16_t sequenceNumber = gst_rtp_buffer_get_seq(&rtp);
                    gst_rtp_buffer_unmap(&rtp);
                    std::lock_guard lock(self->mutex);
                    self->arrived.push_back({sequenceNumber, TimeMicros()});
                    self->changed.notify_all();
                }
                gst_buffer_unref(buffer);
                return GST_FLOW_OK;
            },
            nullptr, nullptr);
        gst_pad_set_element_private(sink, this);
        gst_pad_set_active(src, TRUE);
        gst_pad_set_active(sink, TRUE);
        gst_pad_link(src, sink);
        gst_pad_push_event(src, gst_event_new_stream_start("retransmission"));
        GstCaps* caps = gst_caps_from_string("application/x-rtp, media=video, clock-rate=90000");
        gst_pad_push_event(src, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(src, gst_event_new_segment(&segment));
    }
    ~PayloaderPads()
    {
        gst_pad_set_active(src, FALSE);
        gst_pad_set_active(sink, FALSE);
        gst_object_unref(src);
        gst_object_unref(sink);
    }

    void Send(uint16_t sequenceNumber)
    {
        GstBuffer* buffer = gst_rtp_buffer_new_allocate(100, 0, 0);
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp);
        gst_rtp_buffer_set_seq(&rtp, sequenceNumber);
        gst_rtp_buffer_unmap(&rtp);
        gst_pad_push(src, buffer);
    }
    // The packets past the sink after the first `from`, once there are `count` of them (or a second passed).
    std::vector<ArrivedAgain> WaitFor(size_t from, size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(1), [&] { return arrived.size() >= from + count; });
        return std::vector<ArrivedAgain>(arrived.begin() + long(std::min(from, arrived.size())), arrived.end());
    }

    GstPad* src;
    GstPad* sink;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ArrivedAgain> arrived;
};

TEST(RetransmissionBuffer, AnswersAtOnceWithTwoCopies)
{
    PayloaderPads pads;
    auto buffer = std::make_shared<RetransmissionBuffer>();
    buffer->Attach(pads.src);
    for (uint16_t n = 100; n < 110; ++n)
        pads.Send(n);
    ASSERT_EQ(pads.WaitFor(0, 10).size(), 10u);

    const int64_t asked = TimeMicros();
    EXPECT_TRUE(buffer->Request(104));
    // Not held for the payloader's next packet: none follows here.
    const auto answers = pads.WaitFor(10, RetransmissionBuffer::kCopies);
    ASSERT_EQ(answers.size(), size_t(RetransmissionBuffer::kCopies));
    for (const ArrivedAgain& answer : answers)
        EXPECT_EQ(answer.sequenceNumber, 104);
    EXPECT_LT(answers[0].atUs - asked, 100'000);
    EXPECT_GE(answers[1].atUs - asked, RetransmissionBuffer::kCopyGapUs);

    // Asked for again (the media server's second request), it goes out again; the copies sent before
    // were not kept as packets of their own, or this would be answered more than twice.
    EXPECT_TRUE(buffer->Request(104));
    EXPECT_EQ(pads.WaitFor(12, RetransmissionBuffer::kCopies).size(), size_t(RetransmissionBuffer::kCopies));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pads.WaitFor(0, 0).size(), 14u);

    EXPECT_FALSE(buffer->Request(99));
    const auto counters = buffer->counters();
    EXPECT_EQ(counters.requests, 3u);
    EXPECT_EQ(counters.packetsSent, 4u);
    EXPECT_EQ(counters.bytesSent, 4u * 112u);
    // The link's loss as the sender sees it: one of the ten packets was asked for, twice.
    EXPECT_EQ(counters.packetsKept, 10u);
    EXPECT_EQ(counters.packetsAskedFor, 1u);
}

TEST(RetransmissionBuffer, ForgetsPacketsPastTheKeptTime)
{
    PayloaderPads pads;
    RetransmissionBuffer buffer;
    for (auto [sequenceNumber, atUs] : {std::pair<uint16_t, int64_t> {1, 0}, {2, 10}, {3, RetransmissionBuffer::kKeepUs + 5}}) {
        GstBuffer* rtpPacket = Halvoren::Test::RtpTestPacket(sequenceNumber);
        buffer.Store(rtpPacket, atUs);
        gst_buffer_unref(rtpPacket);
    }
    EXPECT_FALSE(buffer.Request(1));
    EXPECT_TRUE(buffer.Request(2));
    EXPECT_TRUE(buffer.Request(3));
}

TEST(RetransmissionBuffer, RepeatsTheNewestTwoFramesBeforeAKeyFrame)
{
    struct Sent {
        uint16_t sequenceNumber;
        bool endsFrame;
        int64_t ageUs;
    };
    constexpr int64_t kOld = RetransmissionBuffer::kRepeatWithinUs + 10'000;
    const struct {
        const char* name;
        std::vector<Sent> sent;
        std::vector<uint16_t> repeated;
    } cases[] = {
        {"three frames: the newest two", {{1, false, 90'000}, {2, true, 90'000}, {3, false, 60'000}, {4, true, 60'000}, {5, false, 30'000}, {6, true, 30'000}}, {3, 4, 5, 6}},
        {"one frame of many packets", {{7, false, 30'000}, {8, false, 30'000}, {9, true, 30'000}}, {7, 8, 9}},
        {"a frame sent too long ago", {{1, true, kOld}, {2, false, 30'000}, {3, true, 30'000}}, {2, 3}},
        {"nothing recent", {{1, true, kOld}}, {}},
        {"nothing sent", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PayloaderPads pads;
        auto buffer = std::make_shared<RetransmissionBuffer>();
        buffer->Attach(pads.src);
        const int64_t now = TimeMicros();
        for (const Sent& sent : c.sent) {
            GstBuffer* rtpPacket = Halvoren::Test::RtpTestPacket(sent.sequenceNumber, sent.endsFrame);
            buffer->Store(rtpPacket, now - sent.ageUs);
            gst_buffer_unref(rtpPacket);
        }
        buffer->RepeatNewestFrames(now);
        pads.WaitFor(0, c.repeated.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<uint16_t> arrived;
        for (const ArrivedAgain& packet : pads.WaitFor(0, 0))
            arrived.push_back(packet.sequenceNumber);
        EXPECT_EQ(arrived, c.repeated);
        // Copies, not answers: a packet asked for later still goes out twice.
        if (!c.repeated.empty()) {
            EXPECT_TRUE(buffer->Request(c.repeated.back()));
            EXPECT_EQ(pads.WaitFor(arrived.size(), RetransmissionBuffer::kCopies).size(),
                      size_t(RetransmissionBuffer::kCopies));
        }
    }
}

// On a link whose queue overflows, a third of the packets are lost and asked for, twice each: the
// copies went out twice per request with no limit, more bytes than the new packets into the full
// queue (1.4 to 2.3 Mbit/s offered to 500 kbit/s). Now a full link gets one copy per request, every
// copy needs room in the pacer's retransmission budget, and one the receivers can no longer use is
// left out. Packets of 1200 bytes: at a 500 kbit/s target the budget holds 31 250 bytes, 26 of them;
// at 100 kbit/s, behind a link narrower than the old floor of the budget (200 kbit/s), 6250, 5 of them.
TEST(RetransmissionBuffer, CopiesStayInsideThePacersBudget)
{
    constexpr guint kPayload = 1188;
    constexpr size_t kPacketBytes = 1200;
    const auto budgetPackets = [](int targetBps) {
        return size_t(targetBps * RtpPacer::kRetransmissionShare / 8 * RtpPacer::kRetransmissionWindowUs / 1e6) / kPacketBytes;
    };
    const size_t budget = budgetPackets(500'000), narrowBudget = budgetPackets(100'000);
    const struct {
        const char* what;
        int targetBps;
        bool linkFull;
        int requests;
        int64_t ageUs; // of the packets asked for, when asked
        size_t sent;
        size_t overBudget;
        size_t tooOld;
    } cases[] = {
        {"a few requests, the link not full: two copies each", 500'000, false, 5, 0, 10, 0, 0},
        {"a few requests on a full link: one copy each", 500'000, true, 5, 0, 5, 0, 0},
        {"a storm on a full link: the budget holds", 500'000, true, 200, 0, budget, 200 - budget, 0},
        {"a storm, the link not full: the budget holds too", 500'000, false, 200, 0, budget, 400 - budget, 0},
        {"a storm on a narrow full link: the budget follows the target down", 100'000, true, 200, 0, narrowBudget,
         200 - narrowBudget, 0},
        {"packets the receivers gave up on", 500'000, false, 5, RetransmissionBuffer::kUsableUs + 100'000, 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PayloaderPads pads;
        auto pacer = std::make_shared<RtpPacer>();
        pacer->SetTargetBitrate(c.targetBps);
        pacer->SetLinkLimited(c.linkFull);
        auto buffer = std::make_shared<RetransmissionBuffer>();
        buffer->SetPacer(pacer);
        buffer->Attach(pads.src);
        buffer->SetLinkFull(c.linkFull);
        const int64_t now = TimeMicros();
        for (int i = 0; i < c.requests; ++i) {
            GstBuffer* rtpPacket = Halvoren::Test::RtpTestPacket(uint16_t(i), false, kPayload);
            ASSERT_EQ(gst_buffer_get_size(rtpPacket), kPacketBytes);
            buffer->Store(rtpPacket, now - c.ageUs);
            gst_buffer_unref(rtpPacket);
        }
        for (int i = 0; i < c.requests; ++i)
            EXPECT_TRUE(buffer->Request(uint16_t(i)));
        // Every copy due has gone or been left out within the copies' gap and some room.
        const size_t decided = c.sent + c.overBudget + c.tooOld;
        for (int wait = 0; wait < 100; ++wait) {
            const auto counters = buffer->counters();
            if (counters.packetsSent + counters.packetsOverBudget + counters.packetsTooOld >= decided)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto counters = buffer->counters();
        // The budget refills while the test runs (62.5 bytes a millisecond at most): a packet or two.
        EXPECT_GE(counters.packetsSent, c.sent);
        EXPECT_LE(counters.packetsSent, c.sent + 2);
        EXPECT_LE(counters.bytesSent, counters.packetsSent * kPacketBytes);
        EXPECT_NEAR(double(counters.packetsOverBudget), double(c.overBudget), 2.0);
        EXPECT_EQ(counters.packetsTooOld, c.tooOld);
        EXPECT_EQ(pads.WaitFor(0, 0).size(), counters.packetsSent);
    }
}

} // namespace
