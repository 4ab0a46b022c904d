// Our peer connections against a real Janus video room: a publisher sends generated video, audio and
// data-channel text, a subscriber receives them through the server. Runs inside a network namespace
// of its own with a veth pair, since Janus never offers loopback candidates.
#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "codecs/AudioCodecFactories.h"
#include "rtc/I420Buffer.h"
#include "rtc/MediaTracks.h"
#include "rtc/PeerConnectionInterface.h"
#include "rtc/RefCountedObject.h"
#include "rtc/Thread.h"
#include "rtc/TimeUtils.h"
#include "rtc/VideoDecoderFactoryTemplate.h"
#include "rtc/VideoEncoderFactoryTemplate.h"
#include "rtc/VpxCodecs.h"
#include "support/AudioTone.h"
#include "support/JanusServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

using namespace Halvoren::RTC;
using json = nlohmann::json;
using Halvoren::Test::MeasureTone;

namespace {

constexpr int kTimeoutMs = 20000;

// The least of the Janus protocol the test needs: requests with transactions, answers collected.
class Signalling {
public:
    bool Open(const std::string& url)
    {
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({QStringLiteral("janus-protocol")});
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            auto message = json::parse(text.toStdString(), nullptr, false);
            if (!message.is_discarded())
                received_.push_back(std::move(message));
        });
        socket_.open(QNetworkRequest(QUrl(QString::fromStdString(url))), options);
        return QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, kTimeoutMs);
    }

    // Sends the request and waits for its answer ("success", "event" or "error"; never the "ack").
    json Request(json request)
    {
        const std::string transaction = "t" + std::to_string(++next_);
        request["transaction"] = transaction;
        Send(request);
        json answer;
        (void)QTest::qWaitFor(
            [&] {
                for (const auto& message : received_)
                    if (message.value("transaction", "") == transaction && message.value("janus", "") != "ack") {
                        answer = message;
                        return true;
                    }
                return false;
            },
            kTimeoutMs);
        return answer;
    }

    void Send(json request)
    {
        if (!request.contains("transaction"))
            request["transaction"] = "t" + std::to_string(++next_);
        socket_.sendTextMessage(QString::fromStdString(request.dump()));
    }

    json PluginMessage(uint64_t session, uint64_t handle, json body, std::optional<json> jsep = std::nullopt)
    {
        json request {{"janus", "message"}, {"session_id", session}, {"handle_id", handle}, {"body", std::move(body)}};
        if (jsep)
            request["jsep"] = *jsep;
        return Request(request);
    }

private:
    QWebSocket socket_;
    std::vector<json> received_;
    int next_ = 0;
};

// The first ICE username fragment of a description.
std::string IceUfrag(const std::string& sdp)
{
    const std::string prefix = "a=ice-ufrag:";
    const auto at = sdp.find(prefix);
    return at == std::string::npos ? "" : sdp.substr(at + prefix.size(), sdp.find("\r\n", at) - at - prefix.size());
}

class Pattern : public AdaptedVideoTrackSource {
public:
    ~Pattern() override { Stop(); }
    void Start()
    {
        running_ = true;
        thread_ = std::thread([this] {
            for (int n = 0; running_; ++n) {
                auto buffer = I420Buffer::Create(320, 240);
                std::fill_n(buffer->MutableDataY(), 320 * 240, uint8_t(n * 5));
                std::fill_n(buffer->MutableDataU(), 160 * 120, 100);
                std::fill_n(buffer->MutableDataV(), 160 * 120, 150);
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

struct Frames : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame& frame) override
    {
        width = frame.width();
        ++count;
    }
    std::atomic<int> count {0};
    std::atomic<int> width {0};
};

struct Messages : DataChannelObserver {
    void OnStateChange() override {}
    void OnMessage(const DataBuffer& buffer) override
    {
        std::lock_guard lock(mutex);
        texts.push_back(buffer.text());
    }
    bool Has(const std::string& text)
    {
        std::lock_guard lock(mutex);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::mutex mutex;
    std::vector<std::string> texts;
};

// Observer calls arrive on the signalling thread; the test thread takes what they left.
struct Peer : PeerConnectionObserver {
    void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
    void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState state) override
    {
        if (state == PeerConnectionInterface::kIceGatheringComplete)
            gatheringComplete = true;
    }
    void OnIceCandidate(const IceCandidateInterface* candidate) override
    {
        std::string text;
        candidate->ToString(&text);
        std::lock_guard lock(mutex);
        candidates.push_back({{"sdpMid", candidate->sdp_mid()}, {"sdpMLineIndex", candidate->sdp_mline_index()}, {"candidate", text}});
    }
    void OnConnectionChange(PeerConnectionInterface::PeerConnectionState state) override { connection = state; }
    void OnDataChannel(scoped_refptr<DataChannelInterface> channel) override
    {
        std::lock_guard lock(mutex);
        channel->RegisterObserver(&messages);
        peerChannels.push_back(channel);
    }
    void OnTrack(scoped_refptr<RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        if (track->kind() == MediaStreamTrackInterface::kVideoKind)
            static_cast<VideoTrackInterface*>(track.get())->AddOrUpdateSink(&frames, VideoSinkWants());
        else
            ++audioTracks;
    }
    std::vector<json> TakeCandidates()
    {
        std::lock_guard lock(mutex);
        return std::exchange(candidates, {});
    }

    scoped_refptr<PeerConnectionInterface> pc;
    std::mutex mutex;
    std::vector<json> candidates;
    std::vector<scoped_refptr<DataChannelInterface>> peerChannels;
    std::atomic<bool> gatheringComplete {false};
    std::atomic<PeerConnectionInterface::PeerConnectionState> connection {PeerConnectionInterface::PeerConnectionState::kNew};
    std::atomic<int> audioTracks {0};
    Frames frames;
    Messages messages;
};

struct Created : CreateSessionDescriptionObserver {
    void OnSuccess(SessionDescriptionInterface* desc) override
    {
        std::lock_guard lock(mutex);
        description.reset(desc);
    }
    void OnFailure(RTCError error) override { failure = error.message(); }
    std::unique_ptr<SessionDescriptionInterface> Take()
    {
        std::lock_guard lock(mutex);
        return std::move(description);
    }
    std::mutex mutex;
    std::unique_ptr<SessionDescriptionInterface> description;
    std::string failure;
};

struct Applied : SetSessionDescriptionObserver {
    void OnSuccess() override { ++done; }
    void OnFailure(RTCError error) override
    {
        std::lock_guard lock(mutex);
        failure = error.message();
        ++failed;
    }
    std::atomic<int> done {0};
    std::atomic<int> failed {0};
    std::mutex mutex;
    std::string failure;
};

class JanusMedia : public testing::Test {
protected:
    void SetUp() override
    {
        Halvoren::Test::JanusServer::Options options;
        janus_ = std::make_unique<Halvoren::Test::JanusServer>(options);
        ASSERT_TRUE(janus_->Start());
        signaling_ = Thread::Create();
        signaling_->Start();
        // The subscriber's received audio is pulled through this dummy device's buffer.
        playout_ = Halvoren::Stream::AudioPlaybackDeviceModule::CreateForTest(AudioDeviceModule::kDummyAudio, nullptr);
        ASSERT_TRUE(playout_);
        factory_ = CreatePeerConnectionFactory(
            nullptr, nullptr, signaling_.get(), playout_, Halvoren::CreateAudioEncoderFactory(),
            Halvoren::CreateAudioDecoderFactory(),
            std::make_unique<VideoEncoderFactoryTemplate<LibvpxVp8EncoderTemplateAdapter>>(),
            std::make_unique<VideoDecoderFactoryTemplate<LibvpxVp8DecoderTemplateAdapter>>(), nullptr, nullptr);
        ASSERT_TRUE(factory_);
        for (Peer* peer : {&publisher_, &subscriber_}) {
            auto result = factory_->CreatePeerConnectionOrError({}, PeerConnectionDependencies(peer));
            ASSERT_TRUE(result.ok());
            peer->pc = result.MoveValue();
        }
        ASSERT_TRUE(signalling_.Open(janus_->Url()));
        session_ = signalling_.Request({{"janus", "create"}})["data"].value("id", uint64_t(0));
        ASSERT_NE(session_, 0u);
    }

    void TearDown() override
    {
        for (Peer* peer : {&publisher_, &subscriber_})
            if (peer->pc)
                peer->pc->Close();
        signaling_->Stop();
        janus_->Stop();
    }

    uint64_t Attach()
    {
        return signalling_.Request({{"janus", "attach"}, {"session_id", session_}, {"plugin", "janus.plugin.videoroom"}})["data"]
            .value("id", uint64_t(0));
    }

    std::string Describe(Peer& peer, bool offer)
    {
        auto created = make_ref_counted<Created>();
        offer ? peer.pc->CreateOffer(created.get(), {}) : peer.pc->CreateAnswer(created.get(), {});
        std::unique_ptr<SessionDescriptionInterface> description;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (description = created->Take()) != nullptr; }, kTimeoutMs)) << created->failure;
        if (!description)
            return {};
        std::string text;
        description->ToString(&text);
        Apply(peer, true, description.release());
        return text;
    }

    void Apply(Peer& peer, bool local, SessionDescriptionInterface* description)
    {
        auto applied = make_ref_counted<Applied>();
        local ? peer.pc->SetLocalDescription(applied.get(), description)
              : peer.pc->SetRemoteDescription(applied.get(), description);
        EXPECT_TRUE(QTest::qWaitFor([&] { return applied->done + applied->failed > 0; }, kTimeoutMs));
        std::lock_guard lock(applied->mutex);
        EXPECT_EQ(applied->failed, 0) << applied->failure;
    }

    // Our candidates go to Janus as trickle messages; Janus's are in its descriptions.
    void Trickle(Peer& peer, uint64_t handle)
    {
        for (auto& candidate : peer.TakeCandidates())
            signalling_.Send({{"janus", "trickle"}, {"session_id", session_}, {"handle_id", handle}, {"candidate", candidate}});
    }
    void TrickleUntilComplete(Peer& peer, uint64_t handle)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                Trickle(peer, handle);
                return peer.gatheringComplete.load();
            },
            kTimeoutMs));
        Trickle(peer, handle);
        signalling_.Send({{"janus", "trickle"}, {"session_id", session_}, {"handle_id", handle}, {"candidate", {{"completed", true}}}});
    }

    std::unique_ptr<Halvoren::Test::JanusServer> janus_;
    std::unique_ptr<Thread> signaling_;
    scoped_refptr<Halvoren::Stream::AudioPlaybackDeviceModule> playout_;
    scoped_refptr<PeerConnectionFactoryInterface> factory_;
    Signalling signalling_;
    uint64_t session_ = 0;
    Peer publisher_, subscriber_;
};

TEST_F(JanusMedia, PublishedMediaAndDataReachASubscriber)
{
    constexpr int kRoom = 4242;
    constexpr int kRoomBitrate = 150000;
    constexpr double kToneHz = 440;
    constexpr double kToneAmplitude = 8000;
    const uint64_t publisherHandle = Attach();
    ASSERT_NE(publisherHandle, 0u);
    // The room's bitrate cap reaches publishers as REMB.
    auto created = signalling_.PluginMessage(session_, publisherHandle,
                                             {{"request", "create"}, {"room", kRoom}, {"bitrate", kRoomBitrate},
                                              {"videocodec", "vp8"}, {"publishers", 4}});
    ASSERT_EQ(created["plugindata"]["data"].value("videoroom", ""), "created") << created.dump();
    auto joined = signalling_.PluginMessage(session_, publisherHandle,
                                            {{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}, {"display", "pub"}});
    const uint64_t feed = joined["plugindata"]["data"].value("id", uint64_t(0));
    ASSERT_NE(feed, 0u) << joined.dump();

    auto source = make_ref_counted<Pattern>();
    auto sender = publisher_.pc->AddTrack(factory_->CreateVideoTrack(source, "camera"), {"janus-stream"});
    ASSERT_TRUE(sender.ok());
    auto microphone = AudioSource::Create(false);
    auto audioSender = publisher_.pc->AddTrack(factory_->CreateAudioTrack("microphone", microphone.get()), {"janus-stream"});
    ASSERT_TRUE(audioSender.ok());
    auto channel = publisher_.pc->CreateDataChannelOrError("StreamDataChannel", nullptr);
    ASSERT_TRUE(channel.ok());

    const std::string offer = Describe(publisher_, true);
    ASSERT_FALSE(offer.empty());
    // Janus drops media of SSRCs the offer did not name, even when it was made before the first frame.
    EXPECT_NE(offer.find("a=ssrc:" + std::to_string(sender.value()->ssrc())), std::string::npos) << offer;
    EXPECT_NE(offer.find("a=ssrc:" + std::to_string(audioSender.value()->ssrc())), std::string::npos) << offer;
    EXPECT_NE(offer.find("a=msid:janus-stream camera"), std::string::npos) << offer;
    EXPECT_NE(offer.find(" opus/48000/2"), std::string::npos) << offer;
    auto published = signalling_.PluginMessage(session_, publisherHandle,
                                               {{"request", "publish"}, {"audio", true}, {"video", true}, {"data", true}},
                                               json {{"type", "offer"}, {"sdp", offer}});
    ASSERT_TRUE(published.contains("jsep")) << published.dump();
    Apply(publisher_, false, CreateSessionDescription(SdpType::kAnswer, published["jsep"].value("sdp", "")).release());
    source->Start();
    Halvoren::Test::ToneSender tone(microphone, kToneHz, kToneAmplitude);
    TrickleUntilComplete(publisher_, publisherHandle);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return publisher_.connection == PeerConnectionInterface::PeerConnectionState::kConnected; }, kTimeoutMs));

    // The subscriber answers Janus's offer and opens its own channel.
    const uint64_t subscriberHandle = Attach();
    auto attached = signalling_.PluginMessage(session_, subscriberHandle,
                                              {{"request", "join"}, {"ptype", "subscriber"}, {"room", kRoom},
                                               {"streams", json::array({{{"feed", feed}}})}});
    ASSERT_TRUE(attached.contains("jsep")) << attached.dump();
    Apply(subscriber_, false, CreateSessionDescription(SdpType::kOffer, attached["jsep"].value("sdp", "")).release());
    auto own = subscriber_.pc->CreateDataChannelOrError("JanusDataChannel", nullptr);
    ASSERT_TRUE(own.ok());
    const std::string answer = Describe(subscriber_, false);
    ASSERT_FALSE(answer.empty());
    signalling_.PluginMessage(session_, subscriberHandle, {{"request", "start"}, {"room", kRoom}},
                              json {{"type", "answer"}, {"sdp", answer}});
    TrickleUntilComplete(subscriber_, subscriberHandle);

    EXPECT_TRUE(QTest::qWaitFor([&] { return subscriber_.frames.count >= 10; }, kTimeoutMs)) << janus_->LogText();
    EXPECT_EQ(subscriber_.frames.width, 320);

    // The tone arrives decoded: the device pulls 10 ms of 48 kHz stereo every 10 ms from the mix.
    EXPECT_EQ(subscriber_.audioTracks, 1);
    auto buffer = playout_->Buffer();
    buffer->SetPlayoutSampleRate(48000);
    buffer->SetPlayoutChannels(2);
    auto pull = [&](int blocks) { return Halvoren::Test::PullPlayout(*buffer, blocks); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return MeasureTone(pull(10), 2, 0, 480).rms > 0; }, kTimeoutMs))
        << janus_->LogText();
    const auto played = pull(150);
    for (size_t channel = 0; channel < 2; ++channel) {
        const auto measured = MeasureTone(played, 2, channel, 480);
        EXPECT_NEAR(measured.frequency, kToneHz, 20) << channel;
        EXPECT_NEAR(measured.rms, kToneAmplitude / std::sqrt(2.0), 1000) << channel;
    }
    // The subscriber's statistics count the audio packets and the decoded level.
    struct Inbound : RTCStatsCollectorCallback {
        void OnStatsDelivered(const scoped_refptr<const RTCStatsReport>& report) override
        {
            for (const auto* inbound : report->GetStatsOfType<RTCInboundRtpStreamStats>())
                if (inbound->kind == "audio") {
                    packets = inbound->packets_received.value_or(0);
                    samples = inbound->total_samples_received.value_or(0);
                    level = inbound->audio_level.value_or(0);
                }
            delivered = true;
        }
        std::atomic<bool> delivered {false};
        std::atomic<uint64_t> packets {0};
        std::atomic<uint64_t> samples {0};
        std::atomic<double> level {0};
    };
    auto inbound = make_ref_counted<Inbound>();
    subscriber_.pc->GetStats(inbound.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inbound->delivered.load(); }, kTimeoutMs));
    // More than half a second of it, in 20 ms packets.
    EXPECT_GT(inbound->packets, 25u);
    EXPECT_GT(inbound->samples, 24000u);
    EXPECT_GT(inbound->level, 0.05);

    // Text of the publisher's channel arrives on the channel Janus opened towards the subscriber.
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.value()->state() == DataChannelInterface::kOpen; }, kTimeoutMs));
    // Janus relays only once the subscriber's data channel is up: send again now and then.
    QElapsedTimer sinceSent;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!sinceSent.isValid() || sinceSent.elapsed() > 500) {
                channel.value()->Send(DataBuffer("hello room"));
                sinceSent.start();
            }
            return subscriber_.messages.Has("hello room");
        },
        kTimeoutMs));

    // Janus's REMB caps what our encoder is asked for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            struct Waiter : RTCStatsCollectorCallback {
                void OnStatsDelivered(const scoped_refptr<const RTCStatsReport>& report) override
                {
                    for (const auto* outbound : report->GetStatsOfType<RTCOutboundRtpStreamStats>())
                        if (outbound->kind == "video" && outbound->target_bitrate)
                            target = int(*outbound->target_bitrate);
                }
                std::atomic<int> target {0};
            };
            auto waiter = make_ref_counted<Waiter>();
            publisher_.pc->GetStats(waiter.get());
            (void)QTest::qWaitFor([&] { return waiter->target > 0; }, 3000);
            return waiter->target > 0 && waiter->target <= kRoomBitrate;
        },
        kTimeoutMs));

    // The publisher restarts ICE with a new offer: Janus answers, both agents start over, and video keeps
    // reaching the subscriber for seconds after.
    publisher_.gatheringComplete = false;
    publisher_.pc->RestartIce();
    const std::string restartOffer = Describe(publisher_, true);
    ASSERT_FALSE(restartOffer.empty());
    auto configured = signalling_.PluginMessage(session_, publisherHandle, {{"request", "configure"}},
                                                json {{"type", "offer"}, {"sdp", restartOffer}});
    ASSERT_TRUE(configured.contains("jsep")) << configured.dump();
    Apply(publisher_, false, CreateSessionDescription(SdpType::kAnswer, configured["jsep"].value("sdp", "")).release());
    TrickleUntilComplete(publisher_, publisherHandle);
    const int framesBefore = subscriber_.frames.count;
    EXPECT_TRUE(QTest::qWaitFor([&] { return subscriber_.frames.count >= framesBefore + 150; }, kTimeoutMs))
        << janus_->LogText();
    EXPECT_EQ(publisher_.connection, PeerConnectionInterface::PeerConnectionState::kConnected);

    // Janus restarts the subscriber's ICE on request: our answer to its new offer restarts ours too.
    subscriber_.gatheringComplete = false;
    auto reoffered = signalling_.PluginMessage(session_, subscriberHandle, {{"request", "configure"}, {"restart", true}});
    ASSERT_TRUE(reoffered.contains("jsep")) << reoffered.dump();
    Apply(subscriber_, false, CreateSessionDescription(SdpType::kOffer, reoffered["jsep"].value("sdp", "")).release());
    const std::string restartAnswer = Describe(subscriber_, false);
    ASSERT_FALSE(restartAnswer.empty());
    EXPECT_FALSE(IceUfrag(restartAnswer).empty());
    EXPECT_NE(IceUfrag(restartAnswer), IceUfrag(answer));
    signalling_.PluginMessage(session_, subscriberHandle, {{"request", "start"}}, json {{"type", "answer"}, {"sdp", restartAnswer}});
    TrickleUntilComplete(subscriber_, subscriberHandle);
    const int framesBeforeSubscriberRestart = subscriber_.frames.count;
    EXPECT_TRUE(QTest::qWaitFor([&] { return subscriber_.frames.count >= framesBeforeSubscriberRestart + 150; }, kTimeoutMs))
        << janus_->LogText();
    EXPECT_EQ(subscriber_.connection, PeerConnectionInterface::PeerConnectionState::kConnected);
    source->Stop();
}

} // namespace
