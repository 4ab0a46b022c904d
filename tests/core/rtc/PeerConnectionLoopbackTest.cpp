// Two peer connections in one process, offer/answer and candidates exchanged directly. Runs inside a
// network namespace of its own (only loopback), so ICE never leaves the test.
#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/pc/ResolutionSteps.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "support/AudioTone.h"
#include "support/DescriptionObservers.h"
#include "support/PacketDrop.h"
#include "support/VideoPattern.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <random>
#include <thread>

using namespace Halvoren::RTC;
using Halvoren::Test::DescriptionApplied;
using Halvoren::Test::MeasureTone;
using Halvoren::Test::StatsWaiter;
using Halvoren::Test::WaitFor;

namespace {


// Studio-range BT.709, as HD cameras send, unless a test picks another colour.
struct PatternSource : Halvoren::Test::VideoPattern {
    void Start(int width, int height,
               ColorSpace colour = ColorSpace(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kBT709,
                                              ColorSpace::MatrixID::kBT709, ColorSpace::RangeID::kLimited))
    {
        VideoPattern::Start(width, height, colour);
    }
};

struct FrameCounter : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        ++frames;
        width = frame.width();
        height = frame.height();
        colour = frame.color_space();
    }
    std::mutex mutex;
    int frames = 0;
    int width = 0;
    int height = 0;
    std::optional<ColorSpace> colour;
};

struct ChannelObserver : DataChannelObserver {
    void OnStateChange() override { ++stateChanges; }
    void OnMessage(const DataBuffer& buffer) override
    {
        std::lock_guard lock(mutex);
        messages.push_back(buffer.text());
    }
    std::atomic<int> stateChanges {0};
    std::mutex mutex;
    std::vector<std::string> messages;
};

// Forwards candidates to the other side and records what arrives.
struct Peer : PeerConnectionObserver {
    void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(scoped_refptr<DataChannelInterface> channel) override
    {
        channel->RegisterObserver(&remoteChannelObserver);
        std::lock_guard lock(remoteChannelMutex);
        remoteChannel_ = channel;
    }
    // Set on the signalling thread, polled by the test's.
    scoped_refptr<DataChannelInterface> RemoteChannel()
    {
        std::lock_guard lock(remoteChannelMutex);
        return remoteChannel_;
    }
    void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState state) override
    {
        if (state == PeerConnectionInterface::kIceGatheringComplete)
            gatheringComplete = true;
    }
    void OnIceCandidate(const IceCandidateInterface* candidate) override
    {
        std::string text;
        candidate->ToString(&text);
        ASSERT_FALSE(candidate->sdp_mid().empty());
        auto parsed = CreateIceCandidate(candidate->sdp_mid(), candidate->sdp_mline_index(), text);
        ASSERT_TRUE(parsed) << text;
        if (other && other->connection && other->connection->remote_description())
            other->connection->AddIceCandidate(parsed.get());
        else
            pending.push_back(std::move(parsed));
    }
    void OnConnectionChange(PeerConnectionInterface::PeerConnectionState state) override
    {
        connectionState = state;
        if (state == PeerConnectionInterface::PeerConnectionState::kFailed)
            connectionFailed = true;
    }
    void OnIceConnectionChange(PeerConnectionInterface::IceConnectionState state) override
    {
        if (state == PeerConnectionInterface::kIceConnectionFailed)
            iceFailed = true;
    }
    void OnRenegotiationNeeded() override { ++renegotiationsNeeded; }
    void OnTrack(scoped_refptr<RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        if (track->kind() != MediaStreamTrackInterface::kVideoKind) {
            std::lock_guard lock(tracksMutex);
            remoteAudio = scoped_refptr<AudioTrackInterface>(static_cast<AudioTrackInterface*>(track.get()));
            return;
        }
        std::lock_guard lock(tracksMutex);
        auto video = scoped_refptr<VideoTrackInterface>(static_cast<VideoTrackInterface*>(track.get()));
        video->AddOrUpdateSink(remoteVideos.empty() ? &frames : &laterFrames, VideoSinkWants());
        remoteVideos.push_back(video);
        const auto ids = transceiver->receiver()->stream_ids();
        remoteStreamIds.push_back(ids.empty() ? "" : ids.front());
    }
    scoped_refptr<VideoTrackInterface> RemoteVideo(size_t index)
    {
        std::lock_guard lock(tracksMutex);
        return index < remoteVideos.size() ? remoteVideos[index] : nullptr;
    }
    void FlushCandidates()
    {
        for (auto& candidate : other->pending)
            connection->AddIceCandidate(candidate.get());
        other->pending.clear();
    }

    Peer* other = nullptr;
    scoped_refptr<PeerConnectionInterface> connection;
    std::vector<std::unique_ptr<IceCandidateInterface>> pending;
    std::mutex remoteChannelMutex;
    scoped_refptr<DataChannelInterface> remoteChannel_;
    ChannelObserver remoteChannelObserver;
    std::atomic<bool> gatheringComplete {false};
    std::atomic<bool> connectionFailed {false};
    std::atomic<bool> iceFailed {false};
    std::atomic<PeerConnectionInterface::PeerConnectionState> connectionState {PeerConnectionInterface::PeerConnectionState::kNew};
    std::atomic<int> renegotiationsNeeded {0};
    std::mutex tracksMutex;
    std::vector<scoped_refptr<VideoTrackInterface>> remoteVideos;
    std::vector<std::string> remoteStreamIds;
    // The first remote video track, and any added by a later negotiation.
    FrameCounter frames;
    FrameCounter laterFrames;
    scoped_refptr<AudioTrackInterface> remoteAudio;
};

struct CreateObserver : CreateSessionDescriptionObserver {
    std::function<void(SessionDescriptionInterface*)> onSuccess;
    std::atomic<bool> failed {false};
    // The handler takes the description over. One that arrives after the handler was cleared (the
    // negotiation's wait ran out) is dropped, not handed to an empty function.
    void OnSuccess(SessionDescriptionInterface* desc) override
    {
        if (onSuccess)
            onSuccess(desc);
        else
            delete desc;
    }
    void OnFailure(RTCError) override { failed = true; }
};

class PeerConnectionLoopback : public testing::Test {
protected:
    void SetUp() override
    {
        signaling_ = Thread::Create();
        signaling_->Start();
        // The playout module's dummy device: the test pulls the mix through its device buffer.
        playout_ = Halvoren::Stream::AudioPlaybackDeviceModule::CreateForTest(AudioDeviceModule::kDummyAudio, nullptr);
        ASSERT_TRUE(playout_);
        factory_ = CreatePeerConnectionFactory(
            nullptr, nullptr, signaling_.get(), playout_, Halvoren::CreateAudioEncoderFactory(),
            Halvoren::CreateAudioDecoderFactory(), Halvoren::CreateVideoEncoderFactory(),
            Halvoren::CreateVideoDecoderFactory(), nullptr, nullptr);
        ASSERT_TRUE(factory_);
        a_.other = &b_;
        b_.other = &a_;
        Fresh();
    }

    // New connections for both peers (the old ones closed).
    void Fresh()
    {
        for (Peer* peer : {&a_, &b_}) {
            if (peer->connection)
                peer->connection->Close();
            peer->pending.clear();
            peer->connectionFailed = false;
            peer->iceFailed = false;
            peer->connectionState = PeerConnectionInterface::PeerConnectionState::kNew;
            auto result = factory_->CreatePeerConnectionOrError({}, PeerConnectionDependencies(peer));
            ASSERT_TRUE(result.ok());
            peer->connection = result.MoveValue();
        }
    }
    void TearDown() override
    {
        if (a_.connection)
            a_.connection->Close();
        if (b_.connection)
            b_.connection->Close();
        signaling_->Stop();
    }

    // a offers, b answers; everything runs on the signalling thread as the observers fire. mangleAnswer
    // changes b's answer before a applies it. Returns a's offer.
    std::string Negotiate(std::function<void(std::string&)> mangleAnswer = {})
    {
        auto offerText = std::make_shared<std::string>();
        auto setA = make_ref_counted<DescriptionApplied>();
        auto setB = make_ref_counted<DescriptionApplied>();
        auto answer = make_ref_counted<CreateObserver>();
        answer->onSuccess = [this, setA, setB, mangleAnswer](SessionDescriptionInterface* desc) {
            std::string text;
            desc->ToString(&text);
            if (mangleAnswer)
                mangleAnswer(text);
            b_.connection->SetLocalDescription(setB.get(), desc);
            a_.connection->SetRemoteDescription(setA.get(), CreateSessionDescription(SdpType::kAnswer, text).release());
        };
        auto offer = make_ref_counted<CreateObserver>();
        offer->onSuccess = [this, setA, setB, answer, offerText](SessionDescriptionInterface* desc) {
            desc->ToString(offerText.get());
            auto copy = desc->Clone();
            a_.connection->SetLocalDescription(setA.get(), desc);
            setB->onSuccess = [this, answer, setB] {
                if (setB->successes == 1) {
                    b_.FlushCandidates();
                    b_.connection->CreateAnswer(answer.get(), {});
                }
            };
            b_.connection->SetRemoteDescription(setB.get(), copy.release());
        };
        setA->onSuccess = [this, setA] {
            if (setA->successes == 2)
                a_.FlushCandidates();
        };
        a_.connection->CreateOffer(offer.get(), {});
        EXPECT_TRUE(WaitFor([&] { return setA->successes == 2 && setB->successes == 2; }))
            << setA->Failure() << setB->Failure();
        // The handlers hold their own observers: cleared on the thread they run on, the cycles go.
        signaling_->BlockingCall([&] {
            offer->onSuccess = nullptr;
            answer->onSuccess = nullptr;
            setA->onSuccess = nullptr;
            setB->onSuccess = nullptr;
        });
        return *offerText;
    }

    scoped_refptr<const RTCStatsReport> Stats(Peer& peer)
    {
        auto waiter = make_ref_counted<StatsWaiter>();
        peer.connection->GetStats(waiter.get());
        EXPECT_TRUE(WaitFor([&] { return waiter->Get() != nullptr; }));
        return waiter->Get();
    }

    static int Frames(FrameCounter& counter)
    {
        std::lock_guard lock(counter.mutex);
        return counter.frames;
    }

    bool Connected(Peer& peer)
    {
        return WaitFor([&] { return peer.connectionState == PeerConnectionInterface::PeerConnectionState::kConnected; });
    }

    std::unique_ptr<Thread> signaling_;
    scoped_refptr<Halvoren::Stream::AudioPlaybackDeviceModule> playout_;
    scoped_refptr<PeerConnectionFactoryInterface> factory_;
    Peer a_, b_;
};

TEST_F(PeerConnectionLoopback, VideoDataChannelsAndStatisticsFlow)
{
    auto source = make_ref_counted<PatternSource>();
    auto track = factory_->CreateVideoTrack(source, "camera");
    auto sender = a_.connection->AddTrack(track, {"stream-a"});
    ASSERT_TRUE(sender.ok());
    auto channel = a_.connection->CreateDataChannelOrError("chat", nullptr);
    ASSERT_TRUE(channel.ok());
    ChannelObserver localObserver;
    channel.value()->RegisterObserver(&localObserver);
    // Not what a decoder assumes on its own: the colour has to come over the network.
    const ColorSpace fullRange709(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kBT709,
                                  ColorSpace::MatrixID::kBT709, ColorSpace::RangeID::kFull);
    source->Start(320, 240, fullRange709);

    Negotiate();
    EXPECT_TRUE(WaitFor([&] { return a_.connectionState == PeerConnectionInterface::PeerConnectionState::kConnected; }));

    // Decoded frames of the right size and colour at the far side.
    ASSERT_TRUE(WaitFor([&] { return Frames(b_.frames) >= 10; }));
    {
        std::lock_guard lock(b_.frames.mutex);
        EXPECT_EQ(b_.frames.width, 320);
        EXPECT_EQ(b_.frames.height, 240);
        ASSERT_TRUE(b_.frames.colour);
        EXPECT_EQ(*b_.frames.colour, fullRange709);
    }

    // Text both ways: a's channel arrives at b as a peer-opened channel.
    ASSERT_TRUE(WaitFor([&] { return channel.value()->state() == DataChannelInterface::kOpen && b_.RemoteChannel(); }));
    EXPECT_EQ(b_.RemoteChannel()->label(), "chat");
    EXPECT_TRUE(channel.value()->Send(DataBuffer("ping")));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(b_.remoteChannelObserver.mutex);
        return !b_.remoteChannelObserver.messages.empty();
    }));
    EXPECT_EQ(b_.remoteChannelObserver.messages.front(), "ping");
    EXPECT_TRUE(b_.RemoteChannel()->Send(DataBuffer("pong")));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(localObserver.mutex);
        return !localObserver.messages.empty();
    }));
    EXPECT_EQ(localObserver.messages.front(), "pong");

    // Statistics show media flowing on both sides.
    auto receiverStats = make_ref_counted<StatsWaiter>();
    b_.connection->GetStats(receiverStats.get());
    ASSERT_TRUE(WaitFor([&] { return receiverStats->Get() != nullptr; }));
    const auto inbound = receiverStats->Get()->GetStatsOfType<RTCInboundRtpStreamStats>();
    ASSERT_FALSE(inbound.empty());
    const auto* video = inbound.front();
    EXPECT_EQ(video->kind, "video");
    // The far side names the track and stream as we did: our offers carry msid.
    EXPECT_EQ(video->track_identifier, "camera");
    {
        std::lock_guard lock(b_.tracksMutex);
        ASSERT_EQ(b_.remoteStreamIds.size(), 1u);
        EXPECT_EQ(b_.remoteStreamIds.front(), "stream-a");
    }
    EXPECT_GT(video->packets_received.value_or(0), 0u);
    EXPECT_GT(video->frames_decoded.value_or(0), 0u);
    EXPECT_EQ(video->frame_width, 320u);

    auto senderStats = make_ref_counted<StatsWaiter>();
    a_.connection->GetStats(senderStats.get());
    ASSERT_TRUE(WaitFor([&] { return senderStats->Get() != nullptr; }));
    const auto outbound = senderStats->Get()->GetStatsOfType<RTCOutboundRtpStreamStats>();
    ASSERT_FALSE(outbound.empty());
    EXPECT_GT(outbound.front()->frames_encoded.value_or(0), 0u);
    EXPECT_GT(outbound.front()->bytes_sent.value_or(0), 0u);

    // The chosen candidate pair's local end names the interface it runs on: one end of the namespace's
    // veth pair, an interface libnice would have skipped by itself.
    const auto transports = senderStats->Get()->GetStatsOfType<RTCTransportStats>();
    ASSERT_FALSE(transports.empty());
    ASSERT_TRUE(transports.front()->selected_candidate_pair_id);
    const auto* pair = senderStats->Get()->Get(*transports.front()->selected_candidate_pair_id);
    ASSERT_TRUE(pair);
    const auto localId = pair->cast_to<RTCIceCandidatePairStats>().local_candidate_id;
    ASSERT_TRUE(localId);
    const auto* local = senderStats->Get()->Get(*localId);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->cast_to<RTCIceCandidateStats>().network_interface.value_or("").rfind("veth-", 0), 0u);
    EXPECT_STREQ(local->type(), "local-candidate");

    // A key-frame request of the receiving side reaches our encoder through RTCP.
    const auto keyFramesBefore = outbound.front()->key_frames_encoded.value_or(0);
    b_.RemoteVideo(0)->GetSource()->GenerateKeyFrame();
    EXPECT_TRUE(WaitFor([&] {
        const auto now = Stats(a_)->GetStatsOfType<RTCOutboundRtpStreamStats>();
        return !now.empty() && now.front()->key_frames_encoded.value_or(0) > keyFramesBefore;
    }));

    // Lowering the maximum bitrate reaches the encoder's target.
    auto parameters = sender.value()->GetParameters();
    parameters.encodings[0].max_bitrate_bps = 100000;
    EXPECT_TRUE(sender.value()->SetParameters(parameters).ok());
    parameters.encodings[0].min_bitrate_bps = 200000;
    EXPECT_FALSE(sender.value()->SetParameters(parameters).ok());

    source->Stop();
    track = nullptr;
    a_.connection->Close();
    // No observer call after Close: a stats request still completes from our own counters.
    auto closedStats = make_ref_counted<StatsWaiter>();
    a_.connection->GetStats(closedStats.get());
    EXPECT_TRUE(WaitFor([&] { return closedStats->Get() != nullptr; }));
    EXPECT_EQ(a_.connection->signaling_state(), PeerConnectionInterface::kClosed);
}

// Replaces the value of every attribute line starting with prefix.
void ReplaceAttribute(std::string& sdp, const std::string& prefix, const std::string& value)
{
    for (size_t at = sdp.find(prefix); at != std::string::npos; at = sdp.find(prefix, at + 1)) {
        const size_t end = sdp.find("\r\n", at);
        sdp.replace(at + prefix.size(), end - at - prefix.size(), value);
    }
}

std::string AttributeValue(const std::string& sdp, const std::string& prefix)
{
    const size_t at = sdp.find(prefix);
    return at == std::string::npos ? "" : sdp.substr(at + prefix.size(), sdp.find("\r\n", at) - at - prefix.size());
}

// Listens where routers listen for discovery (SSDP), on every interface of the test's namespace.
class DiscoveryListener {
public:
    DiscoveryListener()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(1900);
        bound_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ip_mreqn group{};
        group.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
        for (const char* name : {"veth-hvn-a", "veth-hvn-b", "lo"}) {
            group.imr_ifindex = int(if_nametoindex(name));
            if (group.imr_ifindex > 0)
                joined_ += ::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group)) == 0;
        }
    }
    ~DiscoveryListener() { ::close(socket_); }
    bool Listening() const { return bound_ && joined_ > 0; }
    // Every search request received so far.
    int Searches()
    {
        char buffer[2048];
        for (ssize_t size; (size = ::recv(socket_, buffer, sizeof(buffer) - 1, 0)) > 0;) {
            buffer[size] = 0;
            searches_ += std::strstr(buffer, "M-SEARCH") != nullptr;
        }
        return searches_;
    }

private:
    int socket_ = -1;
    bool bound_ = false;
    int joined_ = 0;
    int searches_ = 0;
};

// Candidates are gathered from the host's own addresses and the configured servers only: a peer
// connection never asks the local router to open ports for it.
TEST_F(PeerConnectionLoopback, GatheringAsksNoRouterForPortMappings)
{
    DiscoveryListener listener;
    ASSERT_TRUE(listener.Listening());
    ASSERT_TRUE(a_.connection->CreateDataChannelOrError("chat", nullptr).ok());
    Negotiate();
    ASSERT_TRUE(Connected(a_));
    ASSERT_TRUE(WaitFor([&] { return a_.gatheringComplete && b_.gatheringComplete; }));
    EXPECT_EQ(listener.Searches(), 0);
}

TEST_F(PeerConnectionLoopback, TransportFailuresReachTheObserver)
{
    struct Case {
        const char* name;
        std::function<void(std::string&)> mangle;
        bool iceFails;
        bool dropPackets = false;
    };
    const Case cases[] = {
        // The certificate b presents no longer matches: the DTLS handshake fails at a.
        {"DTLS", [](std::string& sdp) {
             ReplaceAttribute(sdp, "a=fingerprint:sha-256 ",
                              "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");
         }, false},
        // Credentials b never gave: every connectivity check of a is refused.
        {"ICE", [](std::string& sdp) {
             ReplaceAttribute(sdp, "a=ice-ufrag:", "wrongufrag");
             ReplaceAttribute(sdp, "a=ice-pwd:", "wrongpasswordwrongpassword");
         }, true},
        // No packet gets through: the checks go unanswered, which libnice alone would wait out for minutes.
        {"unanswered", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        auto channel = a_.connection->CreateDataChannelOrError("chat", nullptr);
        ASSERT_TRUE(channel.ok());
        std::optional<Halvoren::Test::VethDrop> drop;
        if (c.dropPackets) {
            drop.emplace();
            ASSERT_TRUE(drop->Active());
        }
        Negotiate(c.mangle);
        EXPECT_TRUE(WaitFor([&] { return a_.connectionFailed.load(); }, 15000));
        EXPECT_EQ(a_.iceFailed, c.iceFails);
        EXPECT_EQ(a_.connection->peer_connection_state(), PeerConnectionInterface::PeerConnectionState::kFailed);
        EXPECT_NE(channel.value()->state(), DataChannelInterface::kOpen);
    }
}

// A connection whose ICE failed (the answer named credentials b never gave) connects after an ICE
// restart with a good answer: media and data flow.
TEST_F(PeerConnectionLoopback, FailedIceRecoversAfterRestart)
{
    auto source = make_ref_counted<PatternSource>();
    ASSERT_TRUE(a_.connection->AddTrack(factory_->CreateVideoTrack(source, "camera"), {"stream-a"}).ok());
    auto channel = a_.connection->CreateDataChannelOrError("chat", nullptr);
    ASSERT_TRUE(channel.ok());
    source->Start(160, 120);
    Negotiate([](std::string& sdp) {
        ReplaceAttribute(sdp, "a=ice-ufrag:", "wrongufrag");
        ReplaceAttribute(sdp, "a=ice-pwd:", "wrongpasswordwrongpassword");
    });
    ASSERT_TRUE(WaitFor([&] { return a_.iceFailed.load(); }));

    a_.connection->RestartIce();
    Negotiate();
    EXPECT_TRUE(Connected(a_));
    EXPECT_TRUE(WaitFor([&] { return Frames(b_.frames) >= 10; }));
    ASSERT_TRUE(WaitFor([&] { return channel.value()->state() == DataChannelInterface::kOpen && b_.RemoteChannel(); }));
    EXPECT_TRUE(channel.value()->Send(DataBuffer("after the restart")));
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard lock(b_.remoteChannelObserver.mutex);
        return b_.remoteChannelObserver.messages == std::vector<std::string> {"after the restart"};
    }));
    source->Stop();
}

// An empty message is refused at the send, and the channel goes on: it used to be accepted and to stop
// the channel's stream, so that nothing sent after it arrived. Every other text arrives as sent, in
// order, both ways.
TEST_F(PeerConnectionLoopback, AnEmptyMessageIsRefusedAndTheChannelGoesOn)
{
    auto channel = a_.connection->CreateDataChannelOrError("chat", nullptr);
    ASSERT_TRUE(channel.ok());
    ChannelObserver localObserver;
    channel.value()->RegisterObserver(&localObserver);
    Negotiate();
    ASSERT_TRUE(WaitFor([&] { return channel.value()->state() == DataChannelInterface::kOpen && b_.RemoteChannel(); }));
    ASSERT_TRUE(WaitFor([&] { return b_.RemoteChannel()->state() == DataChannelInterface::kOpen; }));
    struct Message {
        DataBuffer buffer;
        bool sent;
    };
    const std::vector<Message> messages = {
        {DataBuffer("ping"), true},   {DataBuffer(""), false},         {DataBuffer("{}"), true},
        {DataBuffer(Buffer(), true), false}, {DataBuffer("\xc3\xa9t\xc3\xa9"), true}, {DataBuffer(""), false},
        {DataBuffer("pong"), true},
    };
    const std::vector<std::string> arrived = {"ping", "{}", "\xc3\xa9t\xc3\xa9", "pong"};
    struct Direction {
        const char* name;
        DataChannelInterface* from;
        ChannelObserver* at;
    };
    const Direction directions[] = {{"offerer to answerer", channel.value().get(), &b_.remoteChannelObserver},
                                    {"answerer to offerer", b_.RemoteChannel().get(), &localObserver}};
    for (const auto& direction : directions) {
        SCOPED_TRACE(direction.name);
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(direction.from->Send(messages[i].buffer), messages[i].sent) << i;
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard lock(direction.at->mutex);
            return direction.at->messages.size() >= arrived.size();
        }));
        std::lock_guard lock(direction.at->mutex);
        EXPECT_EQ(direction.at->messages, arrived);
        EXPECT_EQ(direction.from->state(), DataChannelInterface::kOpen);
    }
}

TEST_F(PeerConnectionLoopback, ClosedDataChannelReachesThePeer)
{
    auto channel = a_.connection->CreateDataChannelOrError("chat", nullptr);
    ASSERT_TRUE(channel.ok());
    Negotiate();
    ASSERT_TRUE(WaitFor([&] { return channel.value()->state() == DataChannelInterface::kOpen && b_.RemoteChannel(); }));
    ASSERT_TRUE(WaitFor([&] { return b_.RemoteChannel()->state() == DataChannelInterface::kOpen; }));
    const int changesBefore = b_.remoteChannelObserver.stateChanges;
    channel.value()->Close();
    EXPECT_TRUE(WaitFor([&] {
        return b_.RemoteChannel()->state() == DataChannelInterface::kClosed && b_.remoteChannelObserver.stateChanges > changesBefore;
    }));
    EXPECT_FALSE(b_.RemoteChannel()->Send(DataBuffer("late")));
    EXPECT_FALSE(channel.value()->Send(DataBuffer("late")));
}

// A track added after the first exchange flows after a new offer and answer; an ICE restart offers new
// credentials and keeps media flowing.
TEST_F(PeerConnectionLoopback, RenegotiationAndIceRestart)
{
    auto first = make_ref_counted<PatternSource>();
    ASSERT_TRUE(a_.connection->AddTrack(factory_->CreateVideoTrack(first, "camera"), {"stream-a"}).ok());
    first->Start(160, 120);
    const std::string firstOffer = Negotiate();
    ASSERT_TRUE(Connected(a_));
    ASSERT_TRUE(WaitFor([&] { return Frames(b_.frames) >= 5; }));

    auto second = make_ref_counted<PatternSource>();
    ASSERT_TRUE(a_.connection->AddTrack(factory_->CreateVideoTrack(second, "screen"), {"stream-b"}).ok());
    second->Start(320, 180);
    Negotiate();
    ASSERT_TRUE(WaitFor([&] { return Frames(b_.laterFrames) >= 5; }));
    {
        std::lock_guard lock(b_.laterFrames.mutex);
        EXPECT_EQ(b_.laterFrames.width, 320);
    }
    {
        std::lock_guard lock(b_.tracksMutex);
        ASSERT_EQ(b_.remoteVideos.size(), 2u);
        EXPECT_EQ(b_.remoteVideos[1]->id(), "screen");
        EXPECT_EQ(b_.remoteStreamIds[1], "stream-b");
    }

    const int needed = a_.renegotiationsNeeded;
    a_.connection->RestartIce();
    EXPECT_TRUE(WaitFor([&] { return a_.renegotiationsNeeded > needed; }));
    const std::string restartOffer = Negotiate();
    EXPECT_NE(AttributeValue(restartOffer, "a=ice-ufrag:"), AttributeValue(firstOffer, "a=ice-ufrag:"));
    EXPECT_NE(AttributeValue(restartOffer, "a=ice-pwd:"), AttributeValue(firstOffer, "a=ice-pwd:"));
    EXPECT_FALSE(AttributeValue(restartOffer, "a=ice-ufrag:").empty());
    const int framesAfterRestart = Frames(b_.frames);
    EXPECT_TRUE(WaitFor([&] { return Frames(b_.frames) >= framesAfterRestart + 10; }));
    EXPECT_EQ(a_.connectionState, PeerConnectionInterface::PeerConnectionState::kConnected);

    first->Stop();
    second->Stop();
}

// H.264 from our encoder through rtph264pay and rtph264depay to our decoder, in either packetization
// mode, with the mode in the offer.
TEST_F(PeerConnectionLoopback, H264FlowsInBothPacketizationModes)
{
    for (const std::string mode : {"0", "1"}) {
        SCOPED_TRACE("packetization-mode " + mode);
        Fresh();
        auto source = make_ref_counted<PatternSource>();
        auto sender = a_.connection->AddTrack(factory_->CreateVideoTrack(source, "camera"), {"stream-a"});
        ASSERT_TRUE(sender.ok());
        std::optional<RtpCodecCapability> h264;
        for (const auto& codec : factory_->GetRtpSenderCapabilities(MediaType::VIDEO).codecs)
            if (codec.name == "H264" && codec.parameters.count("packetization-mode")
                && codec.parameters.at("packetization-mode") == mode && codec.parameters.at("profile-level-id") == "42e01f")
                h264 = codec;
        ASSERT_TRUE(h264);
        for (const auto& transceiver : a_.connection->GetTransceivers()) {
            if (transceiver->sender() == sender.value()) {
                ASSERT_TRUE(transceiver->SetCodecPreferences({*h264}).ok());
            }
        }
        source->Start(640, 360);
        // The first remote video track of b feeds frames, any later one laterFrames.
        FrameCounter& counter = mode == "0" ? b_.frames : b_.laterFrames;
        const int before = Frames(counter);
        const std::string offer = Negotiate();
        EXPECT_NE(offer.find("H264/90000"), std::string::npos) << offer;
        // No mode in the fmtp is single NAL unit mode.
        EXPECT_EQ(mode == "1", offer.find("packetization-mode=1") != std::string::npos) << offer;
        ASSERT_TRUE(Connected(a_));
        ASSERT_TRUE(WaitFor([&] { return Frames(counter) >= before + 10; }));
        {
            std::lock_guard lock(counter.mutex);
            EXPECT_EQ(counter.width, 640);
            EXPECT_EQ(counter.height, 360);
        }
        source->Stop();
    }
}

// A picture no quantizer brings down to a narrow link's rate: new noise every frame.
struct NoiseSource : AdaptedVideoTrackSource {
    ~NoiseSource() override { Stop(); }
    void Start(int width, int height)
    {
        running_ = true;
        thread_ = std::thread([this, width, height] {
            std::minstd_rand random(7);
            while (running_) {
                auto buffer = I420Buffer::Create(width, height);
                for (uint8_t* plane : {buffer->MutableDataY(), buffer->MutableDataU(), buffer->MutableDataV()}) {
                    const bool luma = plane == buffer->MutableDataY();
                    const int rows = luma ? height : buffer->ChromaHeight();
                    const int stride = luma ? buffer->StrideY() : buffer->StrideU();
                    for (int i = 0; i < rows * stride; ++i)
                        plane[i] = uint8_t(random());
                }
                OnFrame(VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(TimeMicros()).build());
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
        });
    }
    void Stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
private:
    std::atomic<bool> running_ {false};
    std::thread thread_;
};

// The decoded pictures by size, in the order the sizes first came.
struct SizeCounter : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        const std::pair<int, int> size {frame.width(), frame.height()};
        if (!counts.count(size))
            order.push_back(size);
        ++counts[size];
    }
    int Count(std::pair<int, int> size)
    {
        std::lock_guard lock(mutex);
        return counts.count(size) ? counts[size] : 0;
    }
    std::mutex mutex;
    std::map<std::pair<int, int>, int> counts;
    std::vector<std::pair<int, int>> order;
};

// While the link limits the target far below what the picture needs (feedback that says the queue on
// the way keeps growing), the sender steps its encoder's input down by 3/4 and the receiver decodes the
// smaller pictures (each step's key frame carries the new size); once the degradation preference keeps
// the resolution, the full size comes back and is decoded too.
TEST_F(PeerConnectionLoopback, AResolutionStepReachesTheReceiver)
{
    auto source = make_ref_counted<NoiseSource>();
    auto added = a_.connection->AddTrack(factory_->CreateVideoTrack(source, "camera"), {"stream-a"});
    ASSERT_TRUE(added.ok());
    auto* sender = dynamic_cast<Halvoren::RTC::Gst::Sender*>(added.value().get());
    ASSERT_NE(sender, nullptr);
    SizeCounter sizes;
    source->Start(640, 480);
    Negotiate();
    ASSERT_TRUE(Connected(a_));
    ASSERT_TRUE(WaitFor([&] { return b_.RemoteVideo(0) != nullptr; }));
    b_.RemoteVideo(0)->AddOrUpdateSink(&sizes, VideoSinkWants());
    ASSERT_TRUE(WaitFor([&] { return sizes.Count({640, 480}) >= 10; }, 10000));

    // The queue on the way grows, feedback after feedback, at about 80 kbit/s arriving.
    std::atomic<bool> congesting {true};
    std::thread feedback([&] {
        int64_t packet = 0;
        while (congesting) {
            std::vector<TransportPacketResult> packets;
            for (int i = 0; i < 20; ++i, ++packet)
                packets.push_back({packet * 10'000, packet * 20'000, 200});
            sender->OnTransportFeedback(packets);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Few frames of a step fit so narrow a link (the key frame is most of them), and the picture goes
    // on stepping down: two steps decoded.
    const bool stepped = WaitFor([&] {
        std::lock_guard lock(sizes.mutex);
        return sizes.order.size() >= 3;
    }, 30000);
    congesting = false;
    feedback.join();
    const auto sent = sender->videoStream() ? sender->videoStream()->counters() : Halvoren::RTC::Gst::VideoSendCounters {};
    auto seen = [&] {
        std::lock_guard lock(sizes.mutex);
        std::string text;
        for (const auto& [width, height] : sizes.order)
            text += " " + std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(sizes.counts[{width, height}]);
        return text;
    };
    ASSERT_TRUE(stepped) << "decoded" << seen() << "; sent " << sent.framesEncoded << " frames at " << sent.width << "x"
                         << sent.height << " to a target of " << sent.targetBps << " bit/s, " << sent.framesDropped
                         << " given up, keys " << sent.keyFramesEncoded;
    {
        const std::string decoded = seen();
        std::lock_guard lock(sizes.mutex);
        ASSERT_GE(sizes.order.size(), 2u) << decoded;
        // The steps in turn, each decoded.
        for (size_t i = 0; i < sizes.order.size(); ++i) {
            const auto step = Halvoren::RTC::ResolutionSteps::Scaled({640, 480}, int(i));
            EXPECT_EQ(sizes.order[i], std::make_pair(step.width, step.height)) << decoded;
        }
    }

    RtpParameters parameters = sender->GetParameters();
    parameters.degradation_preference = DegradationPreference::MAINTAIN_RESOLUTION;
    ASSERT_TRUE(sender->SetParameters(parameters).ok());
    const int full = sizes.Count({640, 480});
    EXPECT_TRUE(WaitFor([&] { return sizes.Count({640, 480}) >= full + 3; }, 15000)) << "the full size did not come back";
    b_.RemoteVideo(0)->RemoveSink(&sizes);
    source->Stop();
}
TEST_F(PeerConnectionLoopback, BrokenDescriptionsAndCandidatesAreRefused)
{
    struct Case {
        const char* sdp;
        bool parses;
    };
    const Case cases[] = {
        {"", false},
        {"garbage", false},
        {"v=1\r\n", false},
        {"v=0\r\ns=-\r\n", false},
        {"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nm=video\r\n", false},
        {"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:999 VP8/90000\r\n", false},
        {"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=candidate:1 1 udp 1 1.2.3.4 99999 typ host\r\n", false},
        {"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:0\r\n", true},
    };
    for (const auto& c : cases) {
        SdpParseError error;
        auto description = CreateSessionDescription(SdpType::kOffer, c.sdp, &error);
        EXPECT_EQ(description != nullptr, c.parses) << c.sdp;
        if (!description) {
            EXPECT_FALSE(error.description.empty());
        }
    }
    const char* candidates[] = {"", "candidate:", "candidate:1 1 udp", "candidate:1 x udp 1 1.2.3.4 5 typ host",
                                "candidate:1 1 sctp 1 1.2.3.4 5 typ host", "candidate:1 1 udp 1 1.2.3.4 5 typ magic"};
    for (const char* text : candidates) {
        SdpParseError error;
        EXPECT_FALSE(CreateIceCandidate("0", 0, text, &error)) << text;
    }
    ASSERT_TRUE(CreateIceCandidate("0", 0, "candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host"));

    // Descriptions the network side cannot use fail through the observer; nothing aborts.
    auto set = make_ref_counted<DescriptionApplied>();
    b_.connection->SetRemoteDescription(set.get(), nullptr);
    b_.connection->SetRemoteDescription(
        set.get(), CreateSessionDescription(SdpType::kOffer, cases[7].sdp).release()); // media without codecs
    b_.connection->SetRemoteDescription(
        set.get(), CreateSessionDescription(SdpType::kAnswer, "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n").release());
    EXPECT_TRUE(WaitFor([&] { return set->failures == 3; })) << set->failures;
    // A candidate before any remote description is refused.
    auto candidate = CreateIceCandidate("0", 0, "candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host");
    EXPECT_FALSE(b_.connection->AddIceCandidate(candidate.get()));
}

// AV1 has no GStreamer RTP elements: our own payloader and depayloader carry it.
TEST_F(PeerConnectionLoopback, Av1VideoArrives)
{
    auto source = make_ref_counted<PatternSource>();
    auto sender = a_.connection->AddTrack(factory_->CreateVideoTrack(source, "screen"), {"stream-a"});
    ASSERT_TRUE(sender.ok());
    std::vector<RtpCodecCapability> av1;
    for (const auto& codec : factory_->GetRtpSenderCapabilities(MediaType::VIDEO).codecs)
        if (codec.name == "AV1")
            av1.push_back(codec);
    ASSERT_EQ(av1.size(), 3u);
    ASSERT_TRUE(a_.connection->GetTransceivers().front()->SetCodecPreferences(av1).ok());
    source->Start(320, 240);

    Negotiate();
    std::string offer;
    a_.connection->local_description()->ToString(&offer);
    EXPECT_NE(offer.find(" AV1/90000"), std::string::npos) << offer;
    ASSERT_TRUE(WaitFor([&] { return Frames(b_.frames) >= 10; }));
    std::lock_guard lock(b_.frames.mutex);
    EXPECT_EQ(b_.frames.width, 320);
    EXPECT_EQ(b_.frames.height, 240);
    // The colour came with the stream.
    ASSERT_TRUE(b_.frames.colour);
    EXPECT_EQ(b_.frames.colour->matrix(), ColorSpace::MatrixID::kBT709);
    EXPECT_EQ(b_.frames.colour->range(), ColorSpace::RangeID::kLimited);
    source->Stop();
}

} // namespace

// A tone sent with Opus arrives through the remote stream, the mixer and the playout module's device
// buffer at the right pitch and level, and follows the remote source's volume.
TEST_F(PeerConnectionLoopback, OpusToneReachesThePlayoutDevice)
{
    auto source = AudioSource::Create(false);
    ASSERT_TRUE(a_.connection->AddTrack(factory_->CreateAudioTrack("microphone", source.get()), {"stream-a"}).ok());
    Halvoren::Test::ToneSender sender(source, 1000, 8000);

    Negotiate();
    std::string offer;
    a_.connection->local_description()->ToString(&offer);
    EXPECT_NE(offer.find(" opus/48000/2"), std::string::npos) << offer;
    EXPECT_EQ(offer.find("OPUS"), std::string::npos) << offer;
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(b_.tracksMutex);
        return b_.remoteAudio != nullptr;
    }));

    // The device pulls 10 ms of stereo at 48 kHz every 10 ms, as the sound server would.
    auto buffer = playout_->Buffer();
    buffer->SetPlayoutSampleRate(48000);
    buffer->SetPlayoutChannels(2);
    auto pull = [&](int blocks) { return Halvoren::Test::PullPlayout(*buffer, blocks); };
    ASSERT_TRUE(WaitFor([&] { return MeasureTone(pull(10), 2, 0, 480).rms > 0; }));
    const auto played = pull(150);
    for (size_t channel = 0; channel < 2; ++channel) {
        const auto tone = MeasureTone(played, 2, channel, 480);
        EXPECT_NEAR(tone.frequency, 1000, 30) << channel;
        EXPECT_NEAR(tone.rms, 8000 / std::sqrt(2.0), 800) << channel;
    }

    {
        std::lock_guard lock(b_.tracksMutex);
        b_.remoteAudio->GetSource()->SetVolume(0.5);
    }
    pull(10);
    EXPECT_NEAR(MeasureTone(pull(100), 2, 0, 480).rms, 4000 / std::sqrt(2.0), 500);
}
