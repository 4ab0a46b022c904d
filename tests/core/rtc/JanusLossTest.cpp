// Our peer connections through a real Janus on a lossy network: packets are dropped by nftables rules
// inside the test's own network namespace (or by the queue of a narrow link made with tc), Janus logs at level 5 what feedback it gets, and the
// publisher's numbered pattern is read back from every decoded picture, so that a picture decoded
// across a gap (from references the decoder never had) is caught. Rooms are made with fir_freq 0:
// no periodic key frame from Janus hides a key-frame request that never arrived.
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/pc/RTCStatsReport.h"
#include "support/DelayedLink.h"
#include "support/JanusPeer.h"
#include "support/JanusPeerFixture.h"
#include "support/PacketDrop.h"
#include "support/VideoPattern.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace Halvoren::RTC;
using json = nlohmann::json;
using Halvoren::Test::ScaledMs;
using Halvoren::Test::UdpLoss;
using Halvoren::Test::WaitFor;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// A clean decode of the pattern stays within about 2.5 levels of it (measured 0.4 to 0.6 on average,
// 2.6 at worst, 5 % loss included); one made from references the decoder never had is 3.8 to 5 off
// here, and further under random loss.
constexpr double kCorruptError = 3.3;

struct Picture {
    int64_t atMs;
    int number;
    double error;
};

// Every picture the subscriber's track delivers: when, which frame, and how far from its pattern.
struct Pictures : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame& frame) override
    {
        const auto picture = frame.video_frame_buffer()->ToI420();
        const Halvoren::Test::PatternSize made {source.width.load(), source.height.load()};
        const Picture seen {TimeMillis(), Halvoren::Test::ReadFrameNumber(*picture, made),
                            Halvoren::Test::PatternError(*picture, made)};
        std::lock_guard lock(mutex);
        all.push_back(seen);
    }
    std::vector<Picture> Since(int64_t ms)
    {
        std::lock_guard lock(mutex);
        std::vector<Picture> since;
        for (const auto& picture : all)
            if (picture.atMs >= ms)
                since.push_back(picture);
        return since;
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return all.size();
    }
    std::mutex mutex;
    std::vector<Picture> all;
    // The size the publisher's source makes (a narrow link may have its sender scale it down).
    struct {
        std::atomic<int> width {0};
        std::atomic<int> height {0};
    } source;
};

struct LossPeer : Halvoren::Test::JanusPeer {
    void OnTrack(scoped_refptr<RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        if (track->kind() == MediaStreamTrackInterface::kVideoKind)
            static_cast<VideoTrackInterface*>(track.get())->AddOrUpdateSink(&pictures, VideoSinkWants());
    }
    scoped_refptr<PeerConnectionInterface> pc;
    Pictures pictures;
};

// The SSRC that the video section of a description announces first; 0 when none.
uint32_t VideoSsrc(const std::string& sdp)
{
    const auto video = sdp.find("m=video");
    const auto ssrc = video == std::string::npos ? std::string::npos : sdp.find("a=ssrc:", video);
    return ssrc == std::string::npos ? 0 : uint32_t(std::stoul(sdp.substr(ssrc + 7)));
}

// The video records of a statistics report.
template <typename Record>
std::vector<Record> StatsOf(PeerConnectionInterface& pc)
{
    auto waiter = make_ref_counted<Halvoren::Test::StatsWaiter>();
    pc.GetStats(waiter.get());
    std::vector<Record> records;
    if (!WaitFor([&] { return waiter->Get() != nullptr; }, 10000))
        return records;
    for (const auto* record : waiter->Get()->template GetStatsOfType<Record>())
        if (record->kind == "video")
            records.push_back(*record);
    return records;
}

class JanusLoss : public Halvoren::Test::JanusPeerFixture<LossPeer> {
protected:
    void SetUp() override
    {
        Halvoren::Test::JanusServer::Options options;
        options.debugLevel = 5;
        SetUpPeers(nullptr, options);
    }

    void TearDown() override
    {
        if (source_)
            source_->Stop();
        JanusPeerFixture::TearDown();
    }

    // The publisher sends the numbered pattern in a new VP8 room and the subscriber receives it. The
    // subscriber's video SSRC, as Janus's offer names it, goes to beforeAnswer before any media can flow.
    void Connect(int room, const std::function<void(uint32_t)>& beforeAnswer = {}, int width = kWidth,
                 int height = kHeight, int bitrate = 800000)
    {
        const uint64_t publisherHandle = signalling_.Attach();
        ASSERT_NE(publisherHandle, 0u);
        auto created = signalling_.PluginMessage(publisherHandle, {{"request", "create"}, {"room", room},
                                                                   {"videocodec", "vp8"}, {"fir_freq", 0},
                                                                   {"bitrate", bitrate}, {"publishers", 2}});
        ASSERT_EQ(created["plugindata"]["data"].value("videoroom", ""), "created") << created.dump();
        auto joined = signalling_.PluginMessage(publisherHandle,
                                                {{"request", "join"}, {"ptype", "publisher"}, {"room", room}});
        const uint64_t feed = joined["plugindata"]["data"].value("id", uint64_t(0));
        ASSERT_NE(feed, 0u) << joined.dump();
        source_ = make_ref_counted<Halvoren::Test::NumberedSource>();
        ASSERT_TRUE(publisher_.pc->AddTrack(factory_->CreateVideoTrack(source_, "camera"), {"camera"}).ok());
        const std::string offer = Describe(publisher_, true);
        ASSERT_FALSE(offer.empty());
        auto published = signalling_.PluginMessage(publisherHandle, {{"request", "publish"}, {"video", true}},
                                                   json {{"type", "offer"}, {"sdp", offer}});
        ASSERT_TRUE(published.contains("jsep")) << published.dump();
        Apply(publisher_, false, CreateSessionDescription(SdpType::kAnswer, published["jsep"].value("sdp", "")).release());
        subscriber_.pictures.source.width = width;
        subscriber_.pictures.source.height = height;
        source_->Start(width, height);
        TrickleUntilComplete(publisher_, publisherHandle);
        ASSERT_TRUE(WaitFor(
            [&] { return publisher_.connection == PeerConnectionInterface::PeerConnectionState::kConnected; },
            kTimeoutMs));

        const uint64_t subscriberHandle = signalling_.Attach();
        auto attached = Subscribe(subscriberHandle, room, feed);
        ASSERT_TRUE(attached.contains("jsep")) << attached.dump();
        const std::string janusOffer = attached["jsep"].value("sdp", "");
        subscriberSsrc_ = VideoSsrc(janusOffer);
        ASSERT_NE(subscriberSsrc_, 0u) << janusOffer;
        Apply(subscriber_, false, CreateSessionDescription(SdpType::kOffer, janusOffer).release());
        answer_ = Describe(subscriber_, false);
        ASSERT_FALSE(answer_.empty());
        if (beforeAnswer)
            beforeAnswer(subscriberSsrc_);
        signalling_.PluginMessage(subscriberHandle, {{"request", "start"}, {"room", room}},
                                  json {{"type", "answer"}, {"sdp", answer_}});
        TrickleUntilComplete(subscriber_, subscriberHandle);
    }

    // Pictures decoded from references the decoder never had.
    static std::vector<Picture> Corrupt(const std::vector<Picture>& pictures)
    {
        std::vector<Picture> corrupt;
        for (const auto& picture : pictures)
            if (picture.error > kCorruptError)
                corrupt.push_back(picture);
        return corrupt;
    }

    static std::string Describe(const std::vector<Picture>& pictures)
    {
        std::string text;
        for (const auto& picture : pictures)
            text += "frame " + std::to_string(picture.number) + " error " + std::to_string(picture.error) + "\n";
        return text;
    }
    using JanusPeerFixture::Describe;

    std::string JanusLogTail() const
    {
        const std::string log = janus_->LogText();
        return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    }

    scoped_refptr<Halvoren::Test::NumberedSource> source_;
    uint32_t subscriberSsrc_ = 0;
    std::string answer_;
};

// Janus in a namespace of its own behind a link that delays each packet by 10 ms each way. Janus keeps
// a subscriber's packets for sending again only once it has measured a round trip above 0 ms, which
// never happens within one namespace.
class JanusLossOverALink : public JanusLoss {
protected:
    void SetUp() override
    {
        link_ = std::make_unique<Halvoren::Test::DelayedLink>(std::chrono::milliseconds(10));
        ASSERT_TRUE(link_->Up());
        Halvoren::Test::JanusServer::Options options;
        options.debugLevel = 5;
        options.netns = link_->FarNamespace();
        options.bindAddress = Halvoren::Test::DelayedLink::kFarAddress;
        SetUpPeers(nullptr, options);
    }

    void TearDown() override
    {
        JanusLoss::TearDown();
        link_.reset();
    }

    std::unique_ptr<Halvoren::Test::DelayedLink> link_;
};

// The subscriber misses the stream's first second, its only key frame with it. Once packets flow
// again it asks Janus for a key frame (Janus logs each PLI it gets from a subscriber), and the
// publisher's answer to it brings the picture.
TEST_F(JanusLoss, ASubscriberThatMissedTheFirstKeyFrameAsksForOne)
{
    std::unique_ptr<UdpLoss> drop;
    Connect(4301, [&](uint32_t ssrc) {
        drop = std::make_unique<UdpLoss>(UdpLoss::RtpOfSsrc(ssrc));
        ASSERT_TRUE(drop->Active());
    });
    ASSERT_TRUE(drop);
    ASSERT_TRUE(WaitFor([&] { return drop->HasDropped(30); }, kTimeoutMs)) << drop->Dropped();
    EXPECT_EQ(subscriber_.pictures.Count(), 0u);
    drop->Lift();
    const int64_t lifted = TimeMillis();
    ASSERT_TRUE(WaitFor([&] { return subscriber_.pictures.Count() > 0; }, 10000)) << JanusLogTail();
    const auto first = subscriber_.pictures.Since(0).front();
    EXPECT_LE(first.atMs - lifted, ScaledMs(1000));
    EXPECT_LT(first.error, kCorruptError);
    EXPECT_NE(janus_->LogText().find("PLI from subscriber"), std::string::npos) << JanusLogTail();
}

// The subscriber's video vanishes mid-stream, for two seconds and for a time short enough that the late
// decoding would not skip to a key frame by itself. Nothing decoded from the frames after the gap is
// shown before a key frame: the last picture stays until then, and a new one comes soon.
TEST_F(JanusLoss, NoPictureIsDecodedAcrossAGap)
{
    Connect(4302);
    ASSERT_TRUE(WaitFor([&] { return subscriber_.pictures.Count() >= 60; }, kTimeoutMs)) << JanusLogTail();
    for (const int gapMs : {2000, 300}) {
        int64_t lifted = 0;
        {
            UdpLoss gap(UdpLoss::RtpOfSsrc(subscriberSsrc_));
            ASSERT_TRUE(gap.Active());
            WaitFor([] { return false; }, gapMs);
            EXPECT_GT(gap.Dropped(), 0) << gapMs;
            lifted = TimeMillis();
        }
        ASSERT_TRUE(WaitFor([&] { return subscriber_.pictures.Since(lifted).size() >= 30; }, kTimeoutMs))
            << gapMs << JanusLogTail();
        EXPECT_LE(subscriber_.pictures.Since(lifted).front().atMs - lifted, ScaledMs(1000)) << gapMs;
    }
    const auto corrupt = Corrupt(subscriber_.pictures.Since(0));
    EXPECT_TRUE(corrupt.empty()) << corrupt.size() << " corrupt pictures:\n" << Describe(corrupt);
}

// With 5 % of all UDP packets lost on the way to Janus and on the way back, lost video packets are asked
// for and sent again on both legs: the publisher sends again, on its own SSRC, what Janus's NACKs ask
// for, and Janus sends again what the subscriber's NACKs ask for. The statistics count both, the
// key-frame requests and the freezes, and no picture is decoded from missing references.
TEST_F(JanusLossOverALink, LostPacketsAreAskedForAndSentAgain)
{
    Connect(4303);
    ASSERT_TRUE(WaitFor([&] { return subscriber_.pictures.Count() >= 30; }, kTimeoutMs)) << JanusLogTail();
    {
        UdpLoss toClients(UdpLoss::Random(5));
        UdpLoss toJanus(UdpLoss::Random(5), link_->FarNamespace());
        ASSERT_TRUE(toClients.Active());
        ASSERT_TRUE(toJanus.Active());
        WaitFor([] { return false; }, 10000);
        EXPECT_GT(toClients.Dropped(), 10);
        EXPECT_GT(toJanus.Dropped(), 10);
    }
    const auto outbound = StatsOf<RTCOutboundRtpStreamStats>(*publisher_.pc);
    ASSERT_EQ(outbound.size(), 1u);
    EXPECT_GT(outbound[0].nack_count.value_or(0), 0u);
    EXPECT_GT(outbound[0].retransmitted_packets_sent.value_or(0), 0u);
    EXPECT_GT(outbound[0].retransmitted_bytes_sent.value_or(0), outbound[0].retransmitted_packets_sent.value_or(0));

    const auto inbound = StatsOf<RTCInboundRtpStreamStats>(*subscriber_.pc);
    ASSERT_EQ(inbound.size(), 1u);
    EXPECT_GT(inbound[0].nack_count.value_or(0), 0u) << answer_;
    EXPECT_GT(inbound[0].retransmitted_packets_received.value_or(0), 0u) << JanusLogTail();
    EXPECT_TRUE(inbound[0].pli_count.has_value());
    EXPECT_TRUE(inbound[0].fir_count.has_value());
    EXPECT_TRUE(inbound[0].freeze_count.has_value());
    EXPECT_TRUE(inbound[0].total_freezes_duration.has_value());
    // Our answer asks Janus for what we NACK, as its offer allows.
    EXPECT_NE(answer_.find("a=rtcp-fb:96 nack\r\n"), std::string::npos) << answer_;
    const auto corrupt = Corrupt(subscriber_.pictures.Since(0));
    EXPECT_TRUE(corrupt.empty()) << corrupt.size() << " corrupt pictures:\n" << Describe(corrupt);
}

// On a clean link nothing is asked for again: a large frame's packets come in the pacer's bursts, with
// gaps between them and between frames, and none of that is taken for loss. (Guessing when the next
// packet is due made the jitter buffer ask for packets that were only on their way, and give some up.)
TEST_F(JanusLossOverALink, PacedFramesOnACleanLinkAreNotAskedForAgain)
{
    Connect(1238, {}, 1920, 1080, 8000000);
    ASSERT_TRUE(WaitFor([&] { return subscriber_.pictures.Count() >= 120; }, ScaledMs(6 * kTimeoutMs)))
        << JanusLogTail();

    const auto inbound = StatsOf<RTCInboundRtpStreamStats>(*subscriber_.pc);
    ASSERT_EQ(inbound.size(), 1u);
    EXPECT_GT(inbound[0].packets_received.value_or(0), 500u);
    EXPECT_EQ(inbound[0].nack_count.value_or(0), 0u);
    EXPECT_EQ(inbound[0].retransmitted_packets_received.value_or(0), 0u);
    EXPECT_EQ(inbound[0].packets_lost.value_or(0), 0);
    const auto corrupt = Corrupt(subscriber_.pictures.Since(0));
    EXPECT_TRUE(corrupt.empty()) << corrupt.size() << " corrupt pictures:\n" << Describe(corrupt);
}

// The counters of the queue that makes the narrow link: packets sent through it and dropped at it.
struct QueueCounters {
    long long packets = -1;
    long long dropped = -1;
};

QueueCounters ReadQueue(const std::string& device)
{
    std::string text;
    if (FILE* pipe = popen(("tc -s qdisc show dev " + device + " parent 1:10").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe))
            text += line;
        pclose(pipe);
    }
    auto after = [&](const std::string& label) {
        const auto at = text.find(label);
        return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + label.size());
    };
    return {after("bytes "), after("dropped ")};
}

// Our publisher behind a 500 kbit/s link with a 400 ms queue (an htb class and a bfifo on the link
// towards Janus), with Janus's room cap of 1 Mbit/s above it. The loss-based rate alone climbed past
// the link, filled its queue within seconds and lost 13 % of what it sent there; the delay-based
// estimate from Janus's transport-wide feedback keeps below it and loses nothing.
TEST_F(JanusLossOverALink, APublisherBehindANarrowLinkFillsNoQueue)
{
    // The near end of DelayedLink, whose egress goes to Janus.
    const std::string device = "hvn-delay-a";
    ASSERT_EQ(std::system(("tc qdisc add dev " + device + " root handle 1: htb default 10 && tc class add dev " + device
                           + " parent 1: classid 1:10 htb rate 500kbit ceil 500kbit burst 1600 cburst 1600 && tc qdisc add dev "
                           + device + " parent 1:10 handle 10: bfifo limit 25000")
                              .c_str()),
              0);
    Connect(4304, {}, 640, 480, 1'000'000);
    ASSERT_TRUE(WaitFor([&] { return subscriber_.pictures.Count() >= 30; }, kTimeoutMs)) << JanusLogTail();
    const QueueCounters before = ReadQueue(device);
    ASSERT_GE(before.packets, 0);
    WaitFor([] { return false; }, 30000);
    const QueueCounters after = ReadQueue(device);
    const long long packets = after.packets - before.packets;
    const long long dropped = after.dropped - before.dropped;
    EXPECT_GT(packets, 1000);
    EXPECT_LE(dropped * 100, packets) << dropped << " of " << packets << " packets dropped at the link";
    const auto outbound = StatsOf<RTCOutboundRtpStreamStats>(*publisher_.pc);
    ASSERT_EQ(outbound.size(), 1u);
    EXPECT_LT(outbound[0].target_bitrate.value_or(0), 500'000);
    const auto corrupt = Corrupt(subscriber_.pictures.Since(0));
    EXPECT_TRUE(corrupt.empty()) << corrupt.size() << " corrupt pictures:\n" << Describe(corrupt);
}

} // namespace
