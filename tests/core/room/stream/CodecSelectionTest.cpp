// Which sender codecs a stream is offered with, and how its tracks sit on the connection's transceivers.
#include <gtest/gtest.h>

#include "audio/AudioPlaybackDeviceModule.h"
#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "core/room/FakeRoomDelegate.h"
#include "core/room/PublishingDelegate.h"
#include "room/OutgoingStreamManager.h"
#include "room/stream/CodecSelection.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/pc/RtpTransceiverInterface.h"
#include "support/GeneratedCapture.h"
#include "core/room/RoomTestSupport.h"

namespace Halvoren::Test {
namespace {

using RTC::RtpCodecCapability;

RtpCodecCapability Video(const std::string& name, std::map<std::string, std::string> parameters = {})
{
    RtpCodecCapability capability;
    capability.name = name;
    capability.kind = RTC::MediaType::VIDEO;
    capability.clock_rate = 90000;
    capability.parameters = std::move(parameters);
    return capability;
}

RtpCodecCapability Audio(const std::string& name, std::optional<int> rate, std::optional<int> channels)
{
    RtpCodecCapability capability;
    capability.name = name;
    capability.clock_rate = rate;
    capability.num_channels = channels;
    return capability;
}

TEST(CodecSelection, ProfileStringsByPixelFormat)
{
    struct Case {
        int pixelFormat;
        const char* vp9;
        const char* av1;
    };
    for (const auto& c : std::vector<Case> {{0, "0", "0"}, {1, "0", "0"}, {2, "1", "2"}, {3, "1", "1"}, {4, "2", "0"},
                                            {5, "3", "2"}, {6, "3", "1"}, {7, "0", "0"}, {-1, "0", "0"}}) {
        const auto format = static_cast<StreamPixelFormat>(c.pixelFormat);
        EXPECT_EQ(GetVP9ProfileString(format), c.vp9) << c.pixelFormat;
        EXPECT_EQ(GetAV1ProfileString(format), c.av1) << c.pixelFormat;
        EXPECT_EQ(GetAVCProfileLevelIDString(format), "42e01f");
        EXPECT_EQ(GetHEVCProfileIDString(format), "");
    }
}

TEST(CodecSelection, VideoKeepsExactlyTheCodecAndProfile)
{
    const std::vector<RtpCodecCapability> offered = {
        Video("VP8"),
        Video("rtx", {{"apt", "96"}}),
        Video("VP9", {{"profile-id", "0"}}),
        Video("VP9", {{"profile-id", "2"}}),
        Video("VP9", {{"profile-id", "3"}}),
        Video("VP9"),
        Video("AV1", {{"profile", "0"}}),
        Video("AV1", {{"profile", "2"}}),
        Video("H264", {{"profile-level-id", "42e01f"}, {"packetization-mode", "1"}}),
        Video("H264", {{"profile-level-id", "640c1f"}}),
        Video("H265", {{"profile-id", ""}}),
        Video("H265", {{"profile-id", "1"}}),
        Video("red"),
        Video("ulpfec"),
    };
    struct Case {
        VideoCodec codec;
        StreamPixelFormat format;
        std::vector<size_t> kept; // indexes into offered
    };
    const std::vector<Case> cases = {
        {VideoCodec::VP8, kStreamPixelFormat8Bit420, {0}},
        {VideoCodec::VP9, kStreamPixelFormat8Bit420, {2}},
        {VideoCodec::VP9, kStreamPixelFormat10Bit420, {3}},
        {VideoCodec::VP9, kStreamPixelFormat10Bit422, {4}},
        {VideoCodec::VP9, kStreamPixelFormat8Bit422, {}}, // no profile 1 offered
        {VideoCodec::AV1, kStreamPixelFormat10Bit422, {7}},
        {VideoCodec::AV1, kStreamPixelFormatNone, {6}},
        {VideoCodec::H264, kStreamPixelFormat10Bit444, {8}},
        {VideoCodec::H265, kStreamPixelFormat8Bit420, {10}},
        {VideoCodec::None, kStreamPixelFormat8Bit420, {}},
        {static_cast<VideoCodec>(6), kStreamPixelFormat8Bit420, {}},
    };
    for (const auto& c : cases) {
        std::vector<RtpCodecCapability> expected;
        for (size_t index : c.kept)
            expected.push_back(offered[index]);
        EXPECT_EQ(CodecSelection::MatchVideo(offered, c.codec, c.format), expected)
            << GetVideoCodecName(c.codec) << " format " << c.format;
    }
}

TEST(CodecSelection, AudioKeepsExactlyTheCodecForItsRateAndChannels)
{
    const std::vector<RtpCodecCapability> offered = {
        Audio("opus", 48000, 2),       Audio("multiopus", 48000, 6), Audio("multiopus", 48000, 8),
        Audio("multiopus", 48000, {}), Audio("L16", 48000, 2),       Audio("L16", 44100, 2),
        Audio("L16", 48000, 6),        Audio("L16", {}, {}),         Audio("telephone-event", 8000, 1),
    };
    struct Case {
        AudioCodec codec;
        StreamAudioSampleRate rate;
        StreamAudioChannelLayout layout;
        std::vector<size_t> kept;
    };
    const std::vector<Case> cases = {
        {AudioCodec::Opus, StreamAudioSampleRate48000, StreamAudioChannelLayoutStereo, {0}},
        {AudioCodec::Opus, StreamAudioSampleRate48000, StreamAudioChannelLayoutMono, {0}},
        {AudioCodec::Opus, StreamAudioSampleRate48000, StreamAudioChannelLayout5_1, {1, 3}},
        {AudioCodec::LPCM, StreamAudioSampleRateNone, StreamAudioChannelLayoutNone, {4, 7}},
        {AudioCodec::LPCM, StreamAudioSampleRate44100, StreamAudioChannelLayoutStereo, {5, 7}},
        {AudioCodec::LPCM, StreamAudioSampleRate48000, StreamAudioChannelLayout5_1, {6, 7}},
        {AudioCodec::None, StreamAudioSampleRate48000, StreamAudioChannelLayoutStereo, {}},
    };
    for (const auto& c : cases) {
        std::vector<RtpCodecCapability> expected;
        for (size_t index : c.kept)
            expected.push_back(offered[index]);
        EXPECT_EQ(CodecSelection::MatchAudio(offered, c.codec, c.rate, c.layout), expected)
            << GetAudioCodecName(c.codec) << " " << c.rate << " Hz, layout " << c.layout;
    }
}

class ObserverOfNothing : public RTC::PeerConnectionObserver {
public:
    void OnSignalingChange(RTC::PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(RTC::scoped_refptr<RTC::DataChannelInterface>) override {}
    void OnIceGatheringChange(RTC::PeerConnectionInterface::IceGatheringState) override {}
    void OnIceCandidate(const RTC::IceCandidateInterface*) override {}
};

// The manager's tracks on a real peer connection of our layer.
class OutgoingTracks : public testing::Test {
protected:
    void SetUp() override
    {
        signaling = RTC::Thread::Create();
        signaling->Start();
        playout = Stream::AudioPlaybackDeviceModule::CreateForTest(RTC::AudioDeviceModule::kDummyAudio, nullptr);
        factory = RTC::CreatePeerConnectionFactory(nullptr, nullptr, signaling.get(), playout, CreateAudioEncoderFactory(),
                                                   CreateAudioDecoderFactory(), CreateVideoEncoderFactory(),
                                                   CreateVideoDecoderFactory(), nullptr, nullptr);
        ASSERT_TRUE(factory);
        auto result = factory->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(&observer));
        ASSERT_TRUE(result.ok());
        connection = result.MoveValue();
        manager.Init(delegate);
        manager.SetCaptureFactory(GeneratedCapture::Factory(64, 48));
        manager.ApplyStreamSettings(kStream, CameraSettings());
        ASSERT_TRUE(manager.StartCapture(kStream, false));
    }
    void TearDown() override
    {
        manager.EndCapture(kStream, true);
        if (connection)
            connection->Close();
        connection = nullptr;
        signaling->Stop();
    }

    static constexpr const char* kStream = "0f0e0d0c-0b0a-4908-8706-050403020100|alice";
    std::shared_ptr<FakeRoomDelegate> delegate = std::make_shared<FakeRoomDelegate>("r", "alice", kStream);
    OutgoingStreamManager manager;
    ObserverOfNothing observer;
    std::unique_ptr<RTC::Thread> signaling;
    RTC::scoped_refptr<Stream::AudioPlaybackDeviceModule> playout;
    RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory;
    RTC::scoped_refptr<RTC::PeerConnectionInterface> connection;
};

TEST_F(OutgoingTracks, ASecondTrackReusesTheTransceiverWithOneEncodingAndTheChosenCodec)
{
    DebugLog log;
    ASSERT_TRUE(manager.CreateAudioTrack(kStream, factory, connection));
    ASSERT_TRUE(manager.CreateVideoTrack(kStream, factory, connection));
    ASSERT_EQ(connection->GetTransceivers().size(), 2u);
    const auto firstVideo = manager.GetStream(kStream)->videoTrack;

    ASSERT_TRUE(manager.CreateVideoTrack(kStream, factory, connection));
    ASSERT_TRUE(manager.CreateAudioTrack(kStream, factory, connection));
    const auto transceivers = connection->GetTransceivers();
    ASSERT_EQ(transceivers.size(), 2u);
    EXPECT_TRUE(log.Contains("Using existing video transceiver for stream: " + std::string(kStream)));
    EXPECT_TRUE(log.Contains("Using existing audio transceiver for stream: " + std::string(kStream)));

    for (const auto& transceiver : transceivers) {
        EXPECT_EQ(transceiver->direction(), RTC::RtpTransceiverDirection::kSendOnly);
        const auto preferences = transceiver->codec_preferences();
        ASSERT_FALSE(preferences.empty());
        if (transceiver->media_type() == RTC::MediaType::VIDEO) {
            // The participant camera's default codec, with nothing beside it.
            for (const auto& codec : preferences)
                EXPECT_EQ(codec.name, "VP8");
            const auto parameters = transceiver->sender()->GetParameters();
            ASSERT_EQ(parameters.encodings.size(), 1u);
            EXPECT_EQ(parameters.encodings[0].max_bitrate_bps, BasicStreamSettings().maxBitRate);
            EXPECT_EQ(parameters.encodings[0].min_bitrate_bps, BasicStreamSettings().minBitRate);
            // The sender carries the new track, the earlier one is let go.
            EXPECT_EQ(transceiver->sender()->track(), manager.GetStream(kStream)->videoTrack);
            EXPECT_NE(transceiver->sender()->track(), firstVideo);
        } else {
            for (const auto& codec : preferences)
                EXPECT_EQ(codec.name, "opus");
        }
    }
}

TEST_F(OutgoingTracks, NoTrackWithoutCaptureOrRecord)
{
    EXPECT_FALSE(manager.CreateVideoTrack("unknown", factory, connection));
    EXPECT_FALSE(manager.CreateAudioTrack("unknown", factory, connection));
    manager.ApplyStreamSettings("settings-only", CameraSettings());
    EXPECT_FALSE(manager.CreateVideoTrack("settings-only", factory, connection));
    EXPECT_TRUE(connection->GetTransceivers().empty());
}

// Each VP9 pixel format finds the sender's entry of its profile, so a stream of any of them goes out
// in the profile its pictures need.
TEST_F(OutgoingTracks, EveryVP9PixelFormatFindsTheEncoderOfItsProfile)
{
    manager.EndCapture(kStream, true);
    const std::vector<std::pair<StreamPixelFormat, std::string>> cases = {
        {kStreamPixelFormat8Bit420, "0"},  {kStreamPixelFormat8Bit422, "1"},  {kStreamPixelFormat8Bit444, "1"},
        {kStreamPixelFormat10Bit420, "2"}, {kStreamPixelFormat10Bit422, "3"}, {kStreamPixelFormat10Bit444, "3"},
    };
    for (const auto& [format, profile] : cases) {
        SCOPED_TRACE(profile);
        DebugLog log;
        auto generated = GeneratedCapture::Factory(64, 48);
        // Copied by an initialiser: clang 14 cannot capture a structured binding by name.
        manager.SetCaptureFactory([generated, format = format](const std::string& streamId, const StreamSettings& settings) {
            auto capture = generated(streamId, settings);
            auto& own = static_cast<GeneratedCapture&>(*capture).settings;
            own.video.codec = VideoCodec::VP9;
            own.video.pixelFormat = format;
            return capture;
        });
        ASSERT_TRUE(manager.StartCapture(kStream, CameraSettings(), false));
        ASSERT_TRUE(manager.CreateVideoTrack(kStream, factory, connection));
        EXPECT_FALSE(log.Contains("Unable to select target video encoder"));
        std::vector<std::string> chosen;
        for (const auto& transceiver : connection->GetTransceivers())
            for (const auto& codec : transceiver->codec_preferences()) {
                const auto id = codec.parameters.find("profile-id");
                chosen.push_back(codec.name + " " + (id == codec.parameters.end() ? "-" : id->second));
            }
        EXPECT_EQ(chosen, std::vector<std::string> {"VP9 " + profile});
        manager.EndCapture(kStream, true);
    }
}

} // namespace
} // namespace Halvoren::Test
