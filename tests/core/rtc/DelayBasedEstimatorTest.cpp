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
    int64_t estimateAtOveruseBps = 0;
};

// 600 kbit/s of video, 30 frames a second of 2500 bytes, each frame's packets (1200, 1200, 100
// bytes) 2 ms apart as the pacer lets them go, into the bottleneck. The receiver's clock is
// 40 s ahead of ours and its feedback comes every 100 ms; the estimator gets each message 20 ms
// after it left, through the parse and the transport-wide sequence numbers.
BottleneckRun RunThroughBottleneck(const Bottleneck& link, int64_t jitterUs)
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
        if (estimator.Usage() == BandwidthUsage::kOverusing) {
            if (nowUs < link.stepUs)
                run.overuseBeforeStep = true;
            else if (!run.firstOveruseUs) {
                run.firstOveruseUs = nowUs;
                run.estimateAtOveruseBps = estimator.EstimateBps();
            }
        }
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
    } cases[] = {
        {"1 Mbit/s to 400 kbit/s", {1'000'000, 400'000, 8'000'000}, 0, true},
        {"1 Mbit/s to 500 kbit/s, 2 ms of jitter", {1'000'000, 500'000, 8'000'000}, 2'000, true},
        {"2 Mbit/s to 550 kbit/s, 5 ms of jitter", {2'000'000, 550'000, 8'000'000}, 5'000, true},
        {"1 Mbit/s throughout, 5 ms of jitter", {1'000'000, 1'000'000, 8'000'000}, 5'000, false},
        {"700 kbit/s throughout, 10 ms of jitter", {700'000, 700'000, 8'000'000}, 10'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BottleneckRun run = RunThroughBottleneck(c.link, c.jitterUs);
        EXPECT_FALSE(run.overuseBeforeStep);
        if (!c.overuse) {
            EXPECT_FALSE(run.firstOveruseUs) << "at " << *run.firstOveruseUs / 1000 << " ms";
            EXPECT_FALSE(run.firstDropUs);
            continue;
        }
        ASSERT_TRUE(run.firstOveruseUs);
        ASSERT_TRUE(run.firstDropUs);
        EXPECT_LE(*run.firstOveruseUs - c.link.stepUs, 1'000'000);
        EXPECT_LT(*run.firstOveruseUs, *run.firstDropUs) << "first drop at " << *run.firstDropUs / 1000 << " ms";
        // What it says the link carries then: below what is sent, near the new capacity.
        EXPECT_LT(run.estimateAtOveruseBps, c.link.afterBps);
        EXPECT_GT(run.estimateAtOveruseBps, c.link.afterBps / 2);
    }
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
