// Six-channel Opus through a real Janus: a publisher sends a distinct tone on each channel of a 5.1
// track, and the subscriber must decode six channels with every tone back in its own channel. Runs
// inside a network namespace of its own with a veth pair, since Janus never offers loopback candidates.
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

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

using namespace Halvoren::RTC;
using json = nlohmann::json;
using Halvoren::Test::MeasureTone;
using Halvoren::Test::WaitFor;

namespace {

constexpr size_t kChannels = 6;
constexpr double kAmplitude = 6000;

// Far enough apart that a channel landing in its neighbour's place is caught.
double ToneOf(size_t channel)
{
    return 250 + 150 * double(channel);
}

// What a remote audio track delivers, kept as long as it comes with the expected channel count.
struct Decoded : AudioTrackSinkInterface {
    void OnData(const void* data, int bits, int rate, size_t channels, size_t frames) override
    {
        std::lock_guard lock(mutex);
        lastChannels = channels;
        if (bits != 16 || rate != 48000 || channels != kChannels || frames != 480)
            return;
        const auto* samples = static_cast<const int16_t*>(data);
        pcm.insert(pcm.end(), samples, samples + frames * channels);
    }
    size_t Frames()
    {
        std::lock_guard lock(mutex);
        return pcm.size() / kChannels;
    }
    std::mutex mutex;
    std::vector<int16_t> pcm;
    size_t lastChannels = 0;
};

// Also keeps what the audio track Janus sends decodes to.
struct MultiopusPeer : Halvoren::Test::JanusPeer {
    void OnTrack(scoped_refptr<RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        if (track->kind() == MediaStreamTrackInterface::kAudioKind) {
            static_cast<AudioTrackInterface*>(track.get())->AddSink(&decoded);
            std::lock_guard lock(tracksMutex);
            audioTracks.push_back(track);
        }
    }

    scoped_refptr<PeerConnectionInterface> pc;
    std::mutex tracksMutex;
    std::vector<scoped_refptr<MediaStreamTrackInterface>> audioTracks;
    Decoded decoded;
};

class JanusMultiopus : public Halvoren::Test::JanusPeerFixture<MultiopusPeer> {
protected:
    void SetUp() override { SetUpPeers(); }
};

TEST_F(JanusMultiopus, SubscriberDecodesEverySurroundChannelInItsPlace)
{
    constexpr int kRoom = 5151;
    const uint64_t publisherHandle = signalling_.Attach();
    ASSERT_NE(publisherHandle, 0u);
    auto created = signalling_.PluginMessage(publisherHandle,
                                             {{"request", "create"}, {"room", kRoom}, {"audiocodec", "multiopus"},
                                              {"publishers", 2}});
    ASSERT_EQ(created["plugindata"]["data"].value("videoroom", ""), "created") << created.dump();
    auto joined = signalling_.PluginMessage(publisherHandle,
                                            {{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}});
    const uint64_t feed = joined["plugindata"]["data"].value("id", uint64_t(0));
    ASSERT_NE(feed, 0u) << joined.dump();

    // The publisher's one transceiver narrowed to 5.1 multiopus.
    auto source = AudioSource::Create(false);
    auto sender = publisher_.pc->AddTrack(factory_->CreateAudioTrack("surround", source.get()), {"janus-stream"});
    ASSERT_TRUE(sender.ok());
    std::optional<RtpCodecCapability> surround;
    for (const auto& codec : factory_->GetRtpSenderCapabilities(MediaType::AUDIO).codecs)
        if (codec.name == "multiopus" && codec.num_channels == int(kChannels))
            surround = codec;
    ASSERT_TRUE(surround);
    ASSERT_TRUE(publisher_.pc->GetTransceivers()[0]->SetCodecPreferences({*surround}).ok());

    const std::string offer = Describe(publisher_, true);
    ASSERT_NE(offer.find(" multiopus/48000/6"), std::string::npos) << offer;
    auto published = signalling_.PluginMessage(publisherHandle, {{"request", "publish"}},
                                               json {{"type", "offer"}, {"sdp", offer}});
    ASSERT_TRUE(published.contains("jsep")) << published.dump();
    Apply(publisher_, false, CreateSessionDescription(SdpType::kAnswer, published["jsep"].value("sdp", "")).release());
    // 5.1, each channel its own tone.
    std::vector<double> frequencies;
    for (size_t c = 0; c < kChannels; ++c)
        frequencies.push_back(ToneOf(c));
    Halvoren::Test::ToneSender tones(source, frequencies, kAmplitude);
    TrickleUntilComplete(publisher_, publisherHandle);
    ASSERT_TRUE(WaitFor(
        [&] { return publisher_.connection == PeerConnectionInterface::PeerConnectionState::kConnected; }, kTimeoutMs));

    const uint64_t subscriberHandle = signalling_.Attach();
    const json attached = Subscribe(subscriberHandle, kRoom, feed);
    ASSERT_TRUE(attached.contains("jsep")) << attached.dump();
    const std::string janusOffer = attached["jsep"].value("sdp", "");
    // Janus names the format but drops its layout fmtp; the subscriber falls back to the standard one.
    ASSERT_NE(janusOffer.find(" multiopus/48000/6"), std::string::npos) << janusOffer;
    Apply(subscriber_, false, CreateSessionDescription(SdpType::kOffer, janusOffer).release());
    const std::string answer = Describe(subscriber_, false);
    ASSERT_NE(answer.find(" multiopus/48000/6"), std::string::npos) << answer;
    signalling_.PluginMessage(subscriberHandle, {{"request", "start"}, {"room", kRoom}},
                              json {{"type", "answer"}, {"sdp", answer}});
    TrickleUntilComplete(subscriber_, subscriberHandle);

    // A second and a half of six-channel audio after the first that sounds.
    auto& decoded = subscriber_.decoded;
    ASSERT_TRUE(WaitFor([&] { return decoded.Frames() >= 48000 * 3 / 2; }, kTimeoutMs))
        << "decoded " << decoded.Frames() << " frames; last delivery had " << decoded.lastChannels << " channels\n"
        << answer << janus_->LogText();
    std::lock_guard lock(decoded.mutex);
    for (size_t channel = 0; channel < kChannels; ++channel) {
        const auto measured = MeasureTone(decoded.pcm, kChannels, channel, 480);
        EXPECT_NEAR(measured.frequency, ToneOf(channel), 30) << "channel " << channel;
        EXPECT_GT(measured.rms, kAmplitude / std::sqrt(2.0) / 2) << "channel " << channel;
    }
}

} // namespace
