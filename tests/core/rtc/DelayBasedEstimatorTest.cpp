// The send-side delay-based estimate, fed with transport-wide feedback messages as the receiver writes
// them (the FCI bytes, read by our RTCP parse and matched with what we sent) for a video sender behind
// a bottleneck: a FIFO queue of 400 ms at the link's rate, which drops what does not fit, 20 ms each
// way, the receiver's feedback every 100 ms. The link's capacity steps down under the sender; the
// estimate must see overuse within a second, before the queue is full and drops the first packet,
// and not see it where the link carries what is sent.
#include "rtc/gst/RtcpFeedback.h"
#include "rtc/gst/TransportSequence.h"
#include "rtc/pc/DelayBasedEstimator.h"
#include "rtc/pc/SendRateController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

using namespace Halvoren::RTC;
using Halvoren::RTC::Gst::ParseTransportFeedback;
using Halvoren::RTC::Gst::TransportFeedback;

// Named: in a unity build this file shares its unit with others.
namespace DelayBasedEstimatorTesting {

// A transport-wide feedback FCI as a receiver writes one: 2-bit status vectors, a one-byte delta
// for 0 to 63.75 ms, two bytes otherwise.
std::vector<uint8_t> WriteFeedback(uint16_t base, const std::vector<std::optional<int64_t>>& arrivalsUs, uint8_t count)
{
    int64_t firstUs = 0;
    for (const auto& arrival : arrivalsUs)
        if (arrival) {
            firstUs = *arrival;
            break;
        }
    const int64_t reference = firstUs / 64'000;
    std::vector<uint8_t> fci = {uint8_t(base >> 8), uint8_t(base), uint8_t(arrivalsUs.size() >> 8), uint8_t(arrivalsUs.size()),
                                uint8_t(reference >> 16), uint8_t(reference >> 8), uint8_t(reference), count};
    std::vector<uint8_t> deltas;
    int64_t previous = reference * 64'000;
    std::vector<uint8_t> symbols;
    for (const auto& arrival : arrivalsUs) {
        if (!arrival) {
            symbols.push_back(0);
            continue;
        }
        const int64_t delta = (*arrival - previous) / 250;
        previous += delta * 250;
        if (delta >= 0 && delta <= 255) {
            symbols.push_back(1);
            deltas.push_back(uint8_t(delta));
        } else {
            symbols.push_back(2);
            deltas.push_back(uint8_t(uint16_t(int16_t(delta)) >> 8));
            deltas.push_back(uint8_t(delta));
        }
    }
    for (size_t i = 0; i < symbols.size(); i += 7) {
        uint16_t chunk = 0xc000;
        for (size_t j = 0; j < 7 && i + j < symbols.size(); ++j)
            chunk |= uint16_t(symbols[i + j] << (12 - 2 * j));
        fci.push_back(uint8_t(chunk >> 8));
        fci.push_back(uint8_t(chunk));
    }
    fci.insert(fci.end(), deltas.begin(), deltas.end());
    while (fci.size() % 4)
        fci.push_back(0);
    return fci;
}

TEST(TransportFeedback, ChunksAndDeltasAreReadMalformedMessagesRefused)
{
    const struct {
        const char* what;
        std::vector<uint8_t> fci;
        std::optional<std::vector<std::optional<int64_t>>> arrivals; // nullopt: refused
        uint16_t base;
    } cases[] = {
        {"a run of received packets, one-byte deltas",
         {0x00, 0x0a, 0x00, 0x03, 0x00, 0x00, 0x02, 0x07, 0x20, 0x03, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},
         std::vector<std::optional<int64_t>> {128'000 + 1'000, 128'000 + 3'000, 128'000 + 3'000},
         10},
        {"a one-bit vector: lost, received, lost, received",
         {0xff, 0xff, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x94, 0x00, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00},
         std::vector<std::optional<int64_t>> {std::nullopt, 64'000 + 1'000, std::nullopt, 64'000 + 2'000},
         0xffff},
        {"a two-bit vector with a negative two-byte delta",
         {0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0xd8, 0x00, 0x28, 0xff, 0xfc, 0x00, 0x00, 0x00},
         std::vector<std::optional<int64_t>> {64'000 + 10'000, 64'000 + 9'000},
         1},
        {"a negative reference time",
         {0x00, 0x01, 0x00, 0x01, 0xff, 0xff, 0xff, 0x00, 0x20, 0x01, 0x04, 0x00},
         std::vector<std::optional<int64_t>> {-64'000 + 1'000},
         1},
        {"deltas missing", {0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x20, 0x03, 0x04}, std::nullopt, 0},
        {"chunks missing", {0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x01, 0x00, 0xd5, 0x54}, std::nullopt, 0},
        {"a reserved symbol", {0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x60, 0x01, 0x00, 0x00}, std::nullopt, 0},
        {"no packets", {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, std::nullopt, 0},
        {"shorter than its header", {0x00, 0x01, 0x00}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = ParseTransportFeedback(c.fci.data(), c.fci.size());
        ASSERT_EQ(parsed.has_value(), c.arrivals.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->baseSequence, c.base);
        EXPECT_EQ(parsed->arrivalsUs, *c.arrivals);
    }
    // What the writer below makes reads back, to the 250 µs the format keeps.
    const std::vector<std::optional<int64_t>> arrivals = {5'000'000, std::nullopt, 5'000'250, 5'080'000, 5'070'000};
    const auto fci = WriteFeedback(65530, arrivals, 3);
    const auto parsed = ParseTransportFeedback(fci.data(), fci.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->arrivalsUs, arrivals);
}

struct Bottleneck {
    int64_t beforeBps;
    int64_t afterBps;
    int64_t stepUs;
};

struct BottleneckRun {
    std::optional<int64_t> firstOveruseUs; // after the step
    bool overuseBeforeStep = false;
    std::optional<int64_t> firstDropUs;
    // The estimate at the first feedback this long after the step.
    int64_t estimateAfterBps = 0;
};

// 600 kbit/s of video, 30 frames a second of 2500 bytes, each frame's packets (1200, 1200, 100
// bytes) 2 ms apart as the pacer lets them go, into the bottleneck. The receiver's clock is
// 40 s ahead of ours and its feedback comes every 100 ms; the estimator gets each message 20 ms
// after it left, through the parse and the transport-wide sequence numbers.
BottleneckRun RunThroughBottleneck(const Bottleneck& link, int64_t jitterUs, int64_t afterUs)
{
    constexpr int64_t kPropagationUs = 20'000;
    constexpr int64_t kBufferUs = 400'000;
    constexpr int64_t kFeedbackEveryUs = 100'000;
    constexpr int64_t kClockOffsetUs = 40'000'000;
    constexpr int64_t kEndUs = 20'000'000;
    struct Packet {
        uint16_t sequenceNumber;
        int64_t sendUs;
        size_t bytes;
        std::optional<int64_t> arrivalUs;
    };
    std::vector<Packet> packets;
    uint16_t sequenceNumber = 1;
    int64_t lineFreeUs = 0;
    int64_t lastArrivalUs = 0;
    uint32_t random = 12345;
    const int64_t frameUs = 1'000'000 / 30;
    for (int64_t frame = 0; frame * frameUs < kEndUs; ++frame) {
        int64_t sendUs = frame * frameUs;
        for (size_t bytes : {size_t(1200), size_t(1200), size_t(100)}) {
            Packet packet {sequenceNumber++, sendUs, bytes, std::nullopt};
            const int64_t atQueueUs = sendUs + kPropagationUs / 2;
            const int64_t rate = atQueueUs < link.stepUs ? link.beforeBps : link.afterBps;
            // What waits in the queue, as time on the line: past the buffer, the packet is dropped.
            const int64_t backlogUs = std::max<int64_t>(0, lineFreeUs - atQueueUs);
            if (backlogUs <= kBufferUs) {
                lineFreeUs = std::max(lineFreeUs, atQueueUs) + int64_t(bytes) * 8'000'000 / rate;
                random = random * 1103515245 + 12345;
                const int64_t jitter = jitterUs ? int64_t(random >> 8) % jitterUs : 0;
                lastArrivalUs = std::max(lastArrivalUs, lineFreeUs + kPropagationUs / 2 + jitter);
                packet.arrivalUs = lastArrivalUs + kClockOffsetUs;
            }
            packets.push_back(packet);
            sendUs += 2'000;
        }
    }

    BottleneckRun run;
    for (const Packet& packet : packets)
        if (!packet.arrivalUs && !run.firstDropUs)
            run.firstDropUs = packet.sendUs;
    DelayBasedEstimator estimator(600'000);
    size_t next = 0;
    uint8_t count = 0;
    for (int64_t at = kFeedbackEveryUs; at < kEndUs; at += kFeedbackEveryUs) {
        // The receiver reports each packet up to the newest that arrived by now (those between it
        // has not received are lost).
        size_t end = next;
        for (size_t i = next; i < packets.size(); ++i)
            if (packets[i].arrivalUs && *packets[i].arrivalUs - kClockOffsetUs <= at)
                end = i + 1;
        if (end == next)
            continue;
        std::vector<std::optional<int64_t>> arrivals;
        for (size_t i = next; i < end; ++i)
            arrivals.push_back(packets[i].arrivalUs);
        const auto fci = WriteFeedback(packets[next].sequenceNumber, arrivals, count++);
        const auto feedback = ParseTransportFeedback(fci.data(), fci.size());
        EXPECT_TRUE(feedback);
        if (!feedback)
            return run;
        std::vector<TransportPacketResult> results;
        for (size_t i = 0; i < feedback->arrivalsUs.size(); ++i)
            results.push_back({packets[next + i].sendUs, feedback->arrivalsUs[i], packets[next + i].bytes});
        next = end;
        const int64_t nowUs = at + kPropagationUs;
        estimator.OnFeedback(results, nowUs);
        if (estimator.LastOveruseUs() == nowUs) {
            if (nowUs < link.stepUs)
                run.overuseBeforeStep = true;
            else if (!run.firstOveruseUs)
                run.firstOveruseUs = nowUs;
        }
        if (!run.estimateAfterBps && nowUs >= link.stepUs + afterUs)
            run.estimateAfterBps = estimator.EstimateBps();
    }
    return run;
}

TEST(DelayBasedEstimator, ASteppedDownLinkIsSeenAsOveruseWithinASecondBeforeLoss)
{
    const struct {
        const char* what;
        Bottleneck link;
        int64_t jitterUs;
        bool overuse;
        int64_t withinUs = 1'000'000;
    } cases[] = {
        {"1 Mbit/s to 400 kbit/s", {1'000'000, 400'000, 8'000'000}, 0, true},
        {"1 Mbit/s to 500 kbit/s, 2 ms of jitter", {1'000'000, 500'000, 8'000'000}, 2'000, true},
        {"2 Mbit/s to 550 kbit/s, 5 ms of jitter", {2'000'000, 550'000, 8'000'000}, 5'000, true},
        // 3.4 % above the link: the queue grows 34 ms a second, too slowly for the gradient; seen
        // before it stands at 100 ms.
        {"1 Mbit/s to 580 kbit/s, 2 ms of jitter", {1'000'000, 580'000, 8'000'000}, 2'000, true, 2'500'000},
        {"1 Mbit/s to 585 kbit/s", {1'000'000, 585'000, 8'000'000}, 0, true, 3'000'000},
        {"1 Mbit/s throughout, 5 ms of jitter", {1'000'000, 1'000'000, 8'000'000}, 5'000, false},
        {"700 kbit/s throughout, 10 ms of jitter", {700'000, 700'000, 8'000'000}, 10'000, false},
        {"610 kbit/s throughout, 10 ms of jitter", {610'000, 610'000, 8'000'000}, 10'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BottleneckRun run = RunThroughBottleneck(c.link, c.jitterUs, c.withinUs);
        EXPECT_FALSE(run.overuseBeforeStep);
        if (!c.overuse) {
            EXPECT_FALSE(run.firstOveruseUs) << "at " << *run.firstOveruseUs / 1000 << " ms";
            EXPECT_FALSE(run.firstDropUs);
            continue;
        }
        ASSERT_TRUE(run.firstOveruseUs);
        EXPECT_LE(*run.firstOveruseUs - c.link.stepUs, c.withinUs);
        // A sender only just above the link may not fill the queue within the run.
        if (run.firstDropUs) {
            EXPECT_LT(*run.firstOveruseUs, *run.firstDropUs) << "first drop at " << *run.firstDropUs / 1000 << " ms";
        }
        // What it says the link carries by then: below what is sent, near the new capacity.
        EXPECT_LT(run.estimateAfterBps, c.link.afterBps);
        EXPECT_GT(run.estimateAfterBps, c.link.afterBps / 2);
    }
}

struct NarrowLinkRun {
    double queueP95Ms = 0;
    double usedShare = 0; // of the link's capacity, by video and audio
};

// A sender that follows the controller's target through a narrow link it shares with its own audio
// (50 packets a second of 120 bytes, no transport-wide numbers), into a 400 ms byte FIFO, 10 ms each
// way. Its encoder follows the target within about a third of a second and sizes each frame 60 to 140 %
// of the frame's share at random, as a real encoder's frames vary with the picture; a frame's packets of
// up to 1200 bytes leave at 2.5 times the target. The receiver's feedback comes every 200 ms, a receiver
// report every second. The queue's delay is read every 100 ms after the first 10 s.
NarrowLinkRun RunOnNarrowLink(int64_t linkBps, uint32_t seed)
{
    constexpr int64_t kPropagationUs = 10'000;
    constexpr int64_t kBufferUs = 400'000;
    constexpr int64_t kFeedbackEveryUs = 200'000;
    constexpr int64_t kEndUs = 60'000'000;
    constexpr int64_t kFromUs = 10'000'000;
    constexpr int64_t kTickUs = 1'000;
    SendRateController controller(std::nullopt, 500'000);
    uint32_t random = seed;
    const auto uniform = [&] {
        random = random * 1103515245 + 12345;
        return double((random >> 8) & 0xffff) / 65535.0;
    };
    struct Sent {
        int64_t sendUs;
        size_t bytes;
        std::optional<int64_t> arrivalUs;
    };
    std::vector<Sent> video; // in transport-wide order
    size_t reported = 0;
    std::deque<size_t> paced; // bytes of packets waiting for the pacer
    int64_t pacerFreeUs = 0;
    int64_t lineFreeUs = 0;
    double encoderBps = 0;
    double passedBytes = 0;
    std::vector<double> queueMs;
    const auto enter = [&](int64_t atUs, size_t bytes) -> std::optional<int64_t> {
        if (std::max<int64_t>(0, lineFreeUs - atUs) > kBufferUs)
            return std::nullopt;
        lineFreeUs = std::max(lineFreeUs, atUs) + int64_t(bytes) * 8'000'000 / linkBps;
        if (atUs >= kFromUs)
            passedBytes += double(bytes);
        return lineFreeUs + kPropagationUs;
    };
    for (int64_t now = 0; now < kEndUs; now += kTickUs) {
        const int target = controller.TargetBps(now);
        if (now % 33'333 < kTickUs) {
            encoderBps += (double(target) - encoderBps) * 0.1;
            size_t bytes = size_t(encoderBps / 30 / 8 * (0.6 + 0.8 * uniform()));
            for (; bytes > 0; bytes -= std::min<size_t>(bytes, 1200))
                paced.push_back(std::min<size_t>(bytes, 1200) + 40);
        }
        if (now % 20'000 == 0)
            enter(now + kPropagationUs / 2, 120);
        while (!paced.empty() && pacerFreeUs <= now) {
            const size_t bytes = paced.front();
            paced.pop_front();
            pacerFreeUs = std::max(pacerFreeUs, now) + int64_t(double(bytes) * 8e6 / (2.5 * target));
            video.push_back({now, bytes, enter(now + kPropagationUs / 2, bytes)});
        }
        if (now >= kFromUs && now % 100'000 == 0)
            queueMs.push_back(double(std::max<int64_t>(0, lineFreeUs - now - kPropagationUs / 2)) / 1000);
        if (now % 1'000'000 == 0)
            controller.OnReceiverReport(0.0);
        // The receiver's message leaves at a multiple of its period and reaches us a propagation later.
        if (now % kFeedbackEveryUs == kPropagationUs) {
            const int64_t leftUs = now - kPropagationUs;
            size_t end = reported;
            for (size_t i = reported; i < video.size(); ++i)
                if (video[i].arrivalUs && *video[i].arrivalUs <= leftUs)
                    end = i + 1;
            std::vector<TransportPacketResult> results;
            for (size_t i = reported; i < end; ++i)
                results.push_back({video[i].sendUs,
                                   video[i].arrivalUs ? std::optional<int64_t>(*video[i].arrivalUs / 250 * 250 + 7'000'000) : std::nullopt,
                                   video[i].bytes});
            reported = end;
            if (!results.empty())
                controller.OnTransportFeedback(results, now);
        }
    }
    std::sort(queueMs.begin(), queueMs.end());
    NarrowLinkRun run;
    run.queueP95Ms = queueMs[queueMs.size() * 95 / 100];
    run.usedShare = passedBytes * 8 / (double(kEndUs - kFromUs) / 1e6) / double(linkBps);
    return run;
}

// On a link narrower than the encoder's cap, the estimate keeps the queue short while it uses most of
// the link: the sawtooth of its climb and drop must not stand a tenth of a second in the queue.
TEST(DelayBasedEstimator, ANarrowLinkKeepsAShortQueueWhileMostOfItIsUsed)
{
    for (const int64_t link : {300'000, 400'000})
        for (const uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << link / 1000 << " kbit/s, seed " << seed);
            const NarrowLinkRun run = RunOnNarrowLink(link, seed);
            EXPECT_LT(run.queueP95Ms, 100);
            EXPECT_GT(run.usedShare, 0.75);
        }
}

// The standing queue is each message's least one-way delay over the least of the last seconds: a
// frame's own burst does not count, a queue that stays does, and a receiver whose clock jumps (a media
// server that restarted) starts a new base instead of showing an hour of queue.
TEST(DelayBasedEstimator, StandingQueueFromTheLeastDelayOfEachMessage)
{
    DelayBasedEstimator estimator(300'000);
    int64_t now = 1'000'000;
    int64_t offset = 5'000'000;
    // One message: a burst of four packets 1 ms apart at the sender, the first waiting `waitUs`
    // in a queue and each after it 8 ms more behind it.
    const auto message = [&](int64_t waitUs) {
        std::vector<TransportPacketResult> packets;
        for (int i = 0; i < 4; ++i)
            packets.push_back({now + i * 1'000, now + offset + 10'000 + waitUs + i * 9'000, 1200});
        now += 200'000;
        estimator.OnFeedback(packets, now);
        return estimator.StandingQueueUs();
    };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(message(0), 0);
    EXPECT_EQ(message(25'000), 25'000);
    EXPECT_EQ(message(50'000), 50'000);
    EXPECT_EQ(estimator.LastOveruseUs(), now);
    EXPECT_EQ(message(0), 0);
    offset += 3'600'000'000;
    EXPECT_EQ(message(0), 0);
    EXPECT_EQ(message(10'000), 10'000);
    // A base older than the window is forgotten: a longer route is the new base.
    for (int i = 0; i < 60; ++i)
        message(20'000);
    EXPECT_EQ(message(20'000), 0);
}

// A route 50 ms longer than before looks like a queue that stands: it costs the cuts of a second and a
// pause in the climb until the base forgets the shorter route, not a cut every few hundred
// milliseconds down to the floor. A queue that keeps growing after them is cut for again.
TEST(DelayBasedEstimator, AQueueThatHoldsStillIsCutForASecondAGrowingOneLonger)
{
    const auto run = [](int64_t growthUsPerMessage) {
        DelayBasedEstimator estimator(400'000);
        int64_t now = 1'000'000;
        int64_t waitUs = 0;
        std::vector<int64_t> estimates;
        // 20 s of 200 ms messages, each of ten packets 20 ms apart from a sender at the estimate;
        // the route lengthens after 10 s.
        for (int m = 0; m < 100; ++m) {
            if (m == 50)
                waitUs = 50'000;
            else if (m > 50)
                waitUs += growthUsPerMessage;
            std::vector<TransportPacketResult> packets;
            for (int i = 0; i < 10; ++i)
                packets.push_back({now + i * 20'000, now + i * 20'000 + 10'000 + waitUs, size_t(estimator.EstimateBps() / 8 / 50)});
            now += 200'000;
            estimator.OnFeedback(packets, now);
            estimates.push_back(estimator.EstimateBps());
        }
        return estimates;
    };
    const auto still = run(0);
    // The cuts of the first second, each to about 0.85 of what arrived, then none.
    EXPECT_LT(still[50], still[49] * 9 / 10);
    EXPECT_GT(still[56], still[49] / 2);
    for (int m = 57; m < 100; ++m)
        EXPECT_GE(still[m], still[56]) << "message " << m;
    // 20 ms more a second: cut after cut.
    const auto growing = run(4'000);
    EXPECT_LT(growing[70], still[70] / 2);
}

// The controller takes the delay-based estimate only while its feedback comes; without it, the
// loss-based estimate and the REMB cap decide as before. The link counts as full while overuse is
// recent, and as limiting the target while the estimate is what decides it.
TEST(SendRateController, DelayBasedEstimateOnlyWhileFeedbackComes)
{
    SendRateController controller(std::nullopt, 2'000'000);
    for (int i = 0; i < 10; ++i)
        controller.OnReceiverReport(0.0);
    const int lossBased = controller.TargetBps(0);
    EXPECT_GT(lossBased, SendRateController::kStartBitrateBps);
    // Feedback that says overuse: packets of one group apart each arriving later and later.
    std::vector<TransportPacketResult> packets;
    for (int i = 0; i < 200; ++i)
        packets.push_back({int64_t(i) * 10'000, int64_t(i) * 20'000, 1200});
    const int64_t now = 10'000'000;
    controller.OnTransportFeedback(packets, now);
    EXPECT_EQ(controller.delayBased().Usage(), BandwidthUsage::kOverusing);
    EXPECT_LT(controller.TargetBps(now), lossBased);
    EXPECT_TRUE(controller.Congested(now));
    EXPECT_FALSE(controller.Congested(now + SendRateController::kCongestedForUs + 1));
    // The estimate, below what loss and bounds allow, still limits the target once overuse is past.
    EXPECT_TRUE(controller.LinkLimited(now + SendRateController::kCongestedForUs + 1));
    // No feedback for longer than the timeout: the loss-based estimate again.
    const int64_t later = now + SendRateController::kFeedbackTimeoutUs + 1;
    EXPECT_EQ(controller.TargetBps(later), lossBased);
    EXPECT_FALSE(controller.LinkLimited(later));
}

} // namespace DelayBasedEstimatorTesting
