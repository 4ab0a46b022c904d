#include "rtc/pc/SendRateController.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Halvoren::RTC;

namespace {

TEST(SendRateController, LossTableRembCapAndBounds)
{
    SendRateController controller(std::nullopt, std::nullopt);
    EXPECT_EQ(controller.TargetBps(0), 300000);
    controller.OnReceiverReport(0.01); // low loss: +8 %
    EXPECT_EQ(controller.TargetBps(0), 324000);
    controller.OnReceiverReport(0.05); // moderate loss: hold
    EXPECT_EQ(controller.TargetBps(0), 324000);
    controller.OnReceiverReport(0.20); // heavy loss: × (1 − 0.5 × loss)
    EXPECT_EQ(controller.TargetBps(0), 291600);
    controller.OnRemb(100000); // the receiver's cap wins when lower
    EXPECT_EQ(controller.TargetBps(0), 100000);
    controller.OnRemb(5000000);
    EXPECT_EQ(controller.TargetBps(0), 291600);

    // Bounds of the encoding: start capped by the maximum, never below the minimum.
    SendRateController capped(std::nullopt, 200000);
    EXPECT_EQ(capped.TargetBps(0), 200000);
    for (int i = 0; i < 20; ++i)
        capped.OnReceiverReport(0.0);
    EXPECT_EQ(capped.TargetBps(0), 200000);
    capped.SetBounds(250000, 400000);
    EXPECT_EQ(capped.TargetBps(0), 250000);
    capped.OnReceiverReport(1.0);
    EXPECT_EQ(capped.TargetBps(0), 250000);
    capped.OnReceiverReport(-3.0); // nonsense from the network is clamped
    EXPECT_GE(capped.TargetBps(0), 250000);
}

// A media server's report after it had its subscribers' lost packets sent again shows almost no loss;
// the packets it asked for again tell the link's loss, over the last three reports, and the larger of
// the two counts. Each case gives the sender's counts at successive reports (cumulative).
TEST(SendRateController, AskedForLossCountsThePacketsAskedForAgain)
{
    struct Report {
        double reported;
        uint64_t sent;
        uint64_t askedFor;
        double loss;
    };
    struct Case {
        const char* what;
        std::vector<Report> reports;
    } cases[] = {
        {"the first report has nothing to compare with", {{0.03, 60, 3, 0.03}}},
        {"every loss repaired: the report says none", {{0, 0, 0, 0}, {0, 150, 9, 0.06}}},
        {"the report says more", {{0, 0, 0, 0}, {0.1, 150, 3, 0.1}}},
        {"nothing sent: the report alone", {{0, 100, 5, 0}, {0.04, 100, 5, 0.04}}},
        {"a clean second after lossy ones still counts them", {{0, 0, 0, 0}, {0, 60, 6, 0.1}, {0, 120, 6, 0.05}}},
        {"three reports later the loss has left the window",
         {{0, 0, 0, 0}, {0, 60, 6, 0.1}, {0, 120, 6, 0.05}, {0, 180, 6, 6.0 / 180}, {0, 240, 6, 0}}},
        {"counts from zero again: a new sender", {{0, 500, 50, 0}, {0, 600, 60, 0.1}, {0, 100, 2, 0}, {0, 200, 4, 0.02}}},
        {"asked more than sent (a burst across reports)", {{0, 0, 0, 0}, {0, 10, 20, 1.0}}},
    };
    for (const auto& c : cases) {
        AskedForLoss loss;
        for (size_t i = 0; i < c.reports.size(); ++i) {
            const Report& r = c.reports[i];
            EXPECT_DOUBLE_EQ(loss.OnReport(r.reported, r.sent, r.askedFor), r.loss) << c.what << ", report " << i;
        }
    }

    // The newest report alone: a loss that has just begun is read at full strength there, while the
    // window still averages it with the clean reports before.
    AskedForLoss onset;
    onset.OnReport(0, 0, 0);
    EXPECT_DOUBLE_EQ(onset.NewestShare(), 0.0) << "one report has nothing to compare with";
    onset.OnReport(0, 60, 0);
    onset.OnReport(0, 120, 0);
    EXPECT_DOUBLE_EQ(onset.OnReport(0, 180, 3), 3.0 / 180);
    EXPECT_DOUBLE_EQ(onset.NewestShare(), 3.0 / 60);

    // Between reports, the packets asked for since the last one: at least two, and above the fraction
    // of the packets sent since.
    struct Since {
        const char* what;
        uint64_t sent;
        uint64_t askedFor;
        bool above;
    } since[] = {
        {"nothing asked", 200, 3, false},
        {"one stray request", 190, 4, false},
        {"two of ten", 190, 5, true},
        {"two of two hundred", 380, 5, false},
        {"counts from zero again", 10, 2, false},
    };
    for (const auto& c : since)
        EXPECT_EQ(onset.AboveSinceReport(0.02, c.sent, c.askedFor), c.above) << c.what;

    // 5 % loss, repaired, at 60 packets a second holds the rate as the table says for 5 %, even where
    // single seconds show 2 % or less; trusting the reports (0 %) it would climb.
    SendRateController controller(std::nullopt, std::nullopt);
    AskedForLoss loss;
    const uint64_t askedPerSecond[] = {3, 1, 5, 3, 1, 4, 3, 0, 4, 3, 2, 5};
    uint64_t sent = 0, asked = 0;
    loss.OnReport(0, sent, asked);
    for (uint64_t n : askedPerSecond)
        controller.OnReceiverReport(loss.OnReport(0, sent += 60, asked += n));
    EXPECT_EQ(controller.TargetBps(0), SendRateController::kStartBitrateBps);
}

} // namespace

// The RTCP parse that feeds the controller: report blocks of SR/RR and REMB, refusing what is not RTCP.
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/RtcpFeedback.h"

#include <gst/gst.h>

#include <vector>

namespace {

using Halvoren::RTC::Gst::AddReportBlockForFeedback;
using Halvoren::RTC::Gst::OrderReportBlocks;
using Halvoren::RTC::Gst::ParseRtcpFeedback;

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// RR from 0x11111111 with one block about ssrc (fraction lost 64/256), then a REMB of
// mantissa × 2^exponent for the SSRCs given.
std::vector<uint8_t> Compound(uint32_t ssrc, uint32_t mantissa, unsigned exponent, const std::vector<uint32_t>& rembSsrcs)
{
    std::vector<uint8_t> out {0x81, 201, 0, 7};
    Put32(out, 0x11111111);
    Put32(out, ssrc);
    Put32(out, (64u << 24) | 12);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    out.insert(out.end(), {0x8f, 206, 0, uint8_t(4 + rembSsrcs.size())});
    Put32(out, 0x11111111);
    Put32(out, 0);
    out.insert(out.end(), {'R', 'E', 'M', 'B', uint8_t(rembSsrcs.size())});
    out.push_back(uint8_t((exponent << 2) | ((mantissa >> 16) & 3)));
    out.push_back(uint8_t(mantissa >> 8));
    out.push_back(uint8_t(mantissa));
    for (uint32_t s : rembSsrcs)
        Put32(out, s);
    return out;
}

TEST(RtcpFeedback, ReportBlocksAndRembAreReadBrokenPacketsRefused)
{
    const auto packet = Compound(0xCAFEBABE, 150000, 3, {0xCAFEBABE, 7});
    const auto feedback = ParseRtcpFeedback(packet.data(), packet.size());
    ASSERT_TRUE(feedback);
    ASSERT_EQ(feedback->reports.size(), 1u);
    EXPECT_EQ(feedback->reports[0].ssrc, 0xCAFEBABEu);
    EXPECT_DOUBLE_EQ(feedback->reports[0].fractionLost, 0.25);
    ASSERT_TRUE(feedback->rembBps);
    EXPECT_EQ(*feedback->rembBps, 1200000);
    EXPECT_EQ(feedback->rembSsrcs, (std::vector<uint32_t> {0xCAFEBABE, 7}));

    struct Broken {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto truncated = packet;
    truncated.resize(packet.size() - 6);
    auto wrongVersion = packet;
    wrongVersion[0] = 0x41;
    const Broken broken[] = {{"empty", {}}, {"truncated", truncated}, {"version", wrongVersion}, {"noise", {1, 2, 3, 4, 5, 6, 7, 8}}};
    for (const auto& b : broken)
        EXPECT_FALSE(ParseRtcpFeedback(b.bytes.data(), b.bytes.size())) << b.name;

    // A REMB that claims more SSRCs than it holds is ignored, the rest of the packet still counts.
    auto lying = Compound(1, 1000, 0, {});
    lying[lying.size() - 4] = 5;
    const auto partial = ParseRtcpFeedback(lying.data(), lying.size());
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->rembBps);
    EXPECT_EQ(partial->reports.size(), 1u);
}

// The stream an RTCP packet is about, as Janus finds it: the first report block of an SR or RR.
uint32_t FirstReportBlockSsrc(const std::vector<uint8_t>& packet)
{
    const auto feedback = ParseRtcpFeedback(packet.data(), packet.size());
    return feedback && !feedback->reports.empty() ? feedback->reports.front().ssrc : 0;
}

TEST(RtcpFeedback, EarlyFeedbackNamesItsStreamInAReportBlock)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    // As rtpsession sends feedback early: a receiver report without blocks from our own SSRC, then
    // the feedback about the far side's stream 0xCAFE.
    const std::vector<uint8_t> emptyReport {0x80, 201, 0, 1, 0, 0, 0x11, 0x11};
    const std::vector<uint8_t> pli {0x81, 206, 0, 2, 0, 0, 0x11, 0x11, 0, 0, 0xCA, 0xFE};
    const std::vector<uint8_t> nack {0x81, 205, 0, 3, 0, 0, 0x11, 0x11, 0, 0, 0xCA, 0xFE, 0, 7, 0, 0};
    const std::vector<uint8_t> fir {0x84, 206, 0, 4, 0, 0, 0x11, 0x11, 0, 0, 0, 0, 0, 0, 0xCA, 0xFE, 2, 0, 0, 0};
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const auto regular = Compound(0xCAFE, 1000, 0, {});
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        bool added;
        uint32_t named; // the stream the first report block names afterwards
    };
    const Case cases[] = {
        {"early PLI", join({emptyReport, pli}), true, 0xCAFE},
        {"early NACK", join({emptyReport, nack}), true, 0xCAFE},
        {"early FIR, its stream in its entry", join({emptyReport, fir}), true, 0xCAFE},
        {"regular report with its block", join({regular, pli}), false, 0xCAFE},
        {"report without feedback", emptyReport, false, 0},
    };
    for (const auto& c : cases) {
        // With room to grow, as rtpsession allocates its packets.
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 1400, nullptr);
        gst_buffer_fill(buffer, 0, c.packet.data(), c.packet.size());
        gst_buffer_set_size(buffer, gssize(c.packet.size()));
        EXPECT_EQ(AddReportBlockForFeedback(buffer), c.added) << c.name;
        std::vector<uint8_t> out(gst_buffer_get_size(buffer));
        gst_buffer_extract(buffer, 0, out.data(), out.size());
        gst_buffer_unref(buffer);
        EXPECT_EQ(FirstReportBlockSsrc(out), c.named) << c.name;
        // What was there stays, in front.
        ASSERT_GE(out.size(), c.packet.size()) << c.name;
        EXPECT_TRUE(std::equal(c.packet.begin(), c.packet.end(), out.begin())) << c.name;
        EXPECT_EQ(out.size(), c.packet.size() + (c.added ? 32 : 0)) << c.name;
    }
}

// As rtpsession reports on a connection that receives audio and video: one receiver report per
// internal source, each with one block. Janus reads the first block only, so each stream must come
// first in its turn, and the stream that a NACK or PLI names whenever one comes with the reports.
TEST(RtcpFeedback, EachStreamsReportBlockComesFirstInItsTurn)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    auto report = [](uint32_t reporter, uint32_t ssrc, uint8_t lost) {
        std::vector<uint8_t> out {0x81, 201, 0, 7};
        Put32(out, reporter);
        Put32(out, ssrc);
        Put32(out, (uint32_t(lost) << 24) | 3);
        for (uint32_t value : {100u, 5u, 0xABCDu, 0x10u})
            Put32(out, value);
        return out;
    };
    const std::vector<uint8_t> nackForVideo {0x81, 205, 0, 3, 0, 0, 0x11, 0x11, 0, 0, 0xB0, 0xB0, 0, 7, 0, 0};
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const uint32_t audio = 0xA0A0, video = 0xB0B0;
    const auto two = join({report(0x1111, audio, 10), report(0x2222, video, 20)});
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        unsigned turn;
        bool reordered;
        uint32_t first;
    };
    const Case cases[] = {
        {"turn 0 keeps the order", two, 0, true, audio},
        {"turn 1 puts the second first", two, 1, true, video},
        {"turn 2 is turn 0 again", two, 2, true, audio},
        {"a NACK's stream goes first whatever the turn", join({two, nackForVideo}), 0, true, video},
        {"one block stays", report(0x1111, audio, 10), 1, false, audio},
    };
    for (const auto& c : cases) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, c.packet.size(), nullptr);
        gst_buffer_fill(buffer, 0, c.packet.data(), c.packet.size());
        EXPECT_EQ(OrderReportBlocks(buffer, c.turn), c.reordered) << c.name;
        std::vector<uint8_t> out(gst_buffer_get_size(buffer));
        gst_buffer_extract(buffer, 0, out.data(), out.size());
        gst_buffer_unref(buffer);
        ASSERT_EQ(out.size(), c.packet.size()) << c.name;
        const auto feedback = ParseRtcpFeedback(out.data(), out.size());
        ASSERT_TRUE(feedback) << c.name;
        ASSERT_FALSE(feedback->reports.empty()) << c.name;
        EXPECT_EQ(feedback->reports.front().ssrc, c.first) << c.name;
        // Each block keeps its own figures: 10/256 lost for audio, 20/256 for video.
        for (const auto& block : feedback->reports)
            EXPECT_DOUBLE_EQ(block.fractionLost, (block.ssrc == audio ? 10 : 20) / 256.0) << c.name;
        // The reporters stay where they were.
        EXPECT_EQ(out[7], 0x11) << c.name;
    }
}

} // namespace
