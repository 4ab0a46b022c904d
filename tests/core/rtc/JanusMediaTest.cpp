// Our peer connections against a real Janus video room: a publisher sends generated video, audio and
// data-channel text, a subscriber receives them through the server. Runs inside a network namespace
// of its own with a veth pair, since Janus never offers loopback candidates.
#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "codecs/AudioCodecFactories.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"
#include "rtc/codecs/VpxCodecs.h"
#include "support/AudioTone.h"
#include "support/DescriptionObservers.h"
#include "support/JanusPeer.h"
#include "support/JanusPeerFixture.h"
#include "support/JanusServer.h"
#include "support/VideoPattern.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

using namespace Halvoren::RTC;
using json = nlohmann::json;
using Halvoren::Test::MeasureTone;
using Halvoren::Test::WaitFor;

namespace {

// The first ICE username fragment of a description.
std::string IceUfrag(const std::string& sdp)
{
    const std::string prefix = "a=ice-ufrag:";
    const auto at = sdp.find(prefix);
    return at == std::string::npos ? "" : sdp.substr(at + prefix.size(), sdp.find("\r\n", at) - at - prefix.size());
}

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

// Also takes the tracks and data channels Janus sends.
struct MediaPeer : Halvoren::Test::JanusPeer {
    void OnDataChannel(scoped_refptr<DataChannelInterface> channel) override
    {
        std::lock_guard lock(channelsMutex);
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

    scoped_refptr<PeerConnectionInterface> pc;
    std::mutex channelsMutex;
    std::vector<scoped_refptr<DataChannelInterface>> peerChannels;
    std::atomic<int> audioTracks {0};
    Frames frames;
    Messages messages;
};

class JanusMedia : public Halvoren::Test::JanusPeerFixture<MediaPeer> {
protected:
    void SetUp() override
    {
        // The subscriber's received audio is pulled through this dummy device's buffer.
        playout_ = Halvoren::Stream::AudioPlaybackDeviceModule::CreateForTest(AudioDeviceModule::kDummyAudio, nullptr);
        ASSERT_TRUE(playout_);
        SetUpPeers(playout_);
    }

    scoped_refptr<Halvoren::Stream::AudioPlaybackDeviceModule> playout_;
};

TEST_F(JanusMedia, PublishedMediaAndDataReachASubscriber)
{
    constexpr int kRoom = 4242;
    constexpr int kRoomBitrate = 150000;
    constexpr double kToneHz = 440;
    constexpr double kToneAmplitude = 8000;
    const uint64_t publisherHandle = signalling_.Attach();
    ASSERT_NE(publisherHandle, 0u);
    // The room's bitrate cap reaches publishers as REMB.
    auto created = signalling_.PluginMessage(publisherHandle,
                                             {{"request", "create"}, {"room", kRoom}, {"bitrate", kRoomBitrate},
                                              {"videocodec", "vp8"}, {"publishers", 4}});
    ASSERT_EQ(created["plugindata"]["data"].value("videoroom", ""), "created") << created.dump();
    auto joined = signalling_.PluginMessage(publisherHandle,
                                            {{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}, {"display", "pub"}});
    const uint64_t feed = joined["plugindata"]["data"].value("id", uint64_t(0));
    ASSERT_NE(feed, 0u) << joined.dump();

    auto source = make_ref_counted<Halvoren::Test::VideoPattern>();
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
    auto published = signalling_.PluginMessage(publisherHandle,
                                               {{"request", "publish"}, {"audio", true}, {"video", true}, {"data", true}},
                                               json {{"type", "offer"}, {"sdp", offer}});
    ASSERT_TRUE(published.contains("jsep")) << published.dump();
    Apply(publisher_, false, CreateSessionDescription(SdpType::kAnswer, published["jsep"].value("sdp", "")).release());
    source->Start(320, 240);
    std::optional<Halvoren::Test::ToneSender> tone;
    tone.emplace(microphone, kToneHz, kToneAmplitude);
    TrickleUntilComplete(publisher_, publisherHandle);
    ASSERT_TRUE(WaitFor(
        [&] { return publisher_.connection == PeerConnectionInterface::PeerConnectionState::kConnected; }, kTimeoutMs));

    // The subscriber answers Janus's offer and opens its own channel.
    const uint64_t subscriberHandle = signalling_.Attach();
    auto attached = Subscribe(subscriberHandle, kRoom, feed);
    ASSERT_TRUE(attached.contains("jsep")) << attached.dump();
    Apply(subscriber_, false, CreateSessionDescription(SdpType::kOffer, attached["jsep"].value("sdp", "")).release());
    auto own = subscriber_.pc->CreateDataChannelOrError("JanusDataChannel", nullptr);
    ASSERT_TRUE(own.ok());
    const std::string answer = Describe(subscriber_, false);
    ASSERT_FALSE(answer.empty());
    signalling_.PluginMessage(subscriberHandle, {{"request", "start"}, {"room", kRoom}},
                              json {{"type", "answer"}, {"sdp", answer}});
    TrickleUntilComplete(subscriber_, subscriberHandle);

    EXPECT_TRUE(WaitFor([&] { return subscriber_.frames.count >= 10; }, kTimeoutMs)) << janus_->LogText();
    EXPECT_EQ(subscriber_.frames.width, 320);

    // The tone arrives decoded: the device pulls 10 ms of 48 kHz stereo every 10 ms from the mix.
    EXPECT_EQ(subscriber_.audioTracks, 1);
    auto buffer = playout_->Buffer();
    buffer->SetPlayoutSampleRate(48000);
    buffer->SetPlayoutChannels(2);
    auto pull = [&](int blocks) { return Halvoren::Test::PullPlayout(*buffer, blocks); };
    EXPECT_TRUE(WaitFor([&] { return MeasureTone(pull(10), 2, 0, 480).rms > 0; }, kTimeoutMs))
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
    const auto inboundNow = [&] {
        auto inbound = make_ref_counted<Inbound>();
        subscriber_.pc->GetStats(inbound.get());
        EXPECT_TRUE(WaitFor([&] { return inbound->delivered.load(); }, kTimeoutMs));
        return inbound;
    };
    const auto inbound = inboundNow();
    // More than half a second of it, in 20 ms packets.
    EXPECT_GT(inbound->packets, 25u);
    EXPECT_GT(inbound->samples, 24000u);
    EXPECT_GT(inbound->level, 0.05);
    // The microphone stops giving sound, so nothing more is sent: the level falls silent rather than
    // standing at the last packet's (a participant who went quiet would stay the room's speaker).
    tone.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto quiet = inboundNow();
    EXPECT_LT(quiet->packets - inbound->packets, 25u) << "audio still arrives";
    EXPECT_LE(quiet->level, 0.0001);

    // Text of the publisher's channel arrives on the channel Janus opened towards the subscriber.
    ASSERT_TRUE(WaitFor([&] { return channel.value()->state() == DataChannelInterface::kOpen; }, kTimeoutMs));
    // Janus relays only once the subscriber's data channel is up: send again now and then.
    QElapsedTimer sinceSent;
    EXPECT_TRUE(WaitFor(
        [&] {
            if (!sinceSent.isValid() || sinceSent.elapsed() > 500) {
                channel.value()->Send(DataBuffer("hello room"));
                sinceSent.start();
            }
            return subscriber_.messages.Has("hello room");
        },
        kTimeoutMs));

    // Janus's REMB caps what our encoder is asked for.
    EXPECT_TRUE(WaitFor(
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
            (void)WaitFor([&] { return waiter->target > 0; }, 3000);
            return waiter->target > 0 && waiter->target <= kRoomBitrate;
        },
        kTimeoutMs));

    // The publisher restarts ICE with a new offer: Janus answers, both agents start over, and video keeps
    // reaching the subscriber for seconds after.
    publisher_.gatheringComplete = false;
    publisher_.pc->RestartIce();
    const std::string restartOffer = Describe(publisher_, true);
    ASSERT_FALSE(restartOffer.empty());
    auto configured = signalling_.PluginMessage(publisherHandle, {{"request", "configure"}},
                                                json {{"type", "offer"}, {"sdp", restartOffer}});
    ASSERT_TRUE(configured.contains("jsep")) << configured.dump();
    Apply(publisher_, false, CreateSessionDescription(SdpType::kAnswer, configured["jsep"].value("sdp", "")).release());
    TrickleUntilComplete(publisher_, publisherHandle);
    const int framesBefore = subscriber_.frames.count;
    EXPECT_TRUE(WaitFor([&] { return subscriber_.frames.count >= framesBefore + 150; }, kTimeoutMs))
        << janus_->LogText();
    EXPECT_EQ(publisher_.connection, PeerConnectionInterface::PeerConnectionState::kConnected);

    // Janus restarts the subscriber's ICE on request: our answer to its new offer restarts ours too.
    subscriber_.gatheringComplete = false;
    auto reoffered = signalling_.PluginMessage(subscriberHandle, {{"request", "configure"}, {"restart", true}});
    ASSERT_TRUE(reoffered.contains("jsep")) << reoffered.dump();
    Apply(subscriber_, false, CreateSessionDescription(SdpType::kOffer, reoffered["jsep"].value("sdp", "")).release());
    const std::string restartAnswer = Describe(subscriber_, false);
    ASSERT_FALSE(restartAnswer.empty());
    EXPECT_FALSE(IceUfrag(restartAnswer).empty());
    EXPECT_NE(IceUfrag(restartAnswer), IceUfrag(answer));
    signalling_.PluginMessage(subscriberHandle, {{"request", "start"}}, json {{"type", "answer"}, {"sdp", restartAnswer}});
    TrickleUntilComplete(subscriber_, subscriberHandle);
    const int framesBeforeSubscriberRestart = subscriber_.frames.count;
    EXPECT_TRUE(WaitFor([&] { return subscriber_.frames.count >= framesBeforeSubscriberRestart + 150; }, kTimeoutMs))
        << janus_->LogText();
    EXPECT_EQ(subscriber_.connection, PeerConnectionInterface::PeerConnectionState::kConnected);
    source->Stop();
}

} // namespace
