// Remote streams' audio and video as the room manager steers them: volumes, switches, colours.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/room/stream/RoomDelegateForStreams.h"
#include "room/DataChannelMessage.h"
#include "room/IncomingStreamManager.h"
#include "room/stream/VideoColorCharacteristicsBroadcaster.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/video/I420Buffer.h"
#include "support/GeneratedCapture.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// The camera and the screen belong to alice, the last part of the id, and the third stream to bob.
// The streams are otherwise built alike, so whatever the manager treats differently about kScreen
// comes from its id.
const std::string kCamera = "0a0a0a0a-0000-4000-8000-00000000000a|alice";
const std::string kScreen = "screenshare|0b0b0b0b-0000-4000-8000-00000000000b|alice";
const std::string kBobCamera = "0c0c0c0c-0000-4000-8000-00000000000c|bob";

// One remote stream as the network layer hands it over: a remote audio source and a video source.
struct RemoteStream {
    // The id names the media stream, and the track ids are derived from it with "-a" and "-v".
    explicit RemoteStream(const std::string& id)
        : audioSource(RTC::AudioSource::Create(true)),
          videoSource(RTC::make_ref_counted<PushedVideoSource>()),
          stream(RTC::MediaStream::Create(id))
    {
        // The tracks are built on the same sources the struct keeps, so what Sound() and Show()
        // push comes out of the tracks the manager was given.
        stream->AddTrack(RTC::scoped_refptr<RTC::AudioTrackInterface>(RTC::AudioTrack::Create(id + "-a", audioSource)));
        stream->AddTrack(RTC::scoped_refptr<RTC::VideoTrackInterface>(RTC::VideoTrack::Create(id + "-v", videoSource)));
    }
    void Sound()
    {
        // 960 values are 480 for each of two channels, which is 10 ms at 48000 Hz. The count
        // passed to OnData is per channel: 480, not 960.
        const std::vector<int16_t> block(960, 1000);
        audioSource->OnData(block.data(), 16, 48000, 2, 480);
    }
    void Show(std::optional<RTC::ColorSpace> colorSpace = std::nullopt)
    {
        // Builds a new frame at each call. Without an argument the frame carries no colour space,
        // which leaves the manager to supply one.
        videoSource->OnFrame(RTC::VideoFrame::Builder()
                                 .set_video_frame_buffer(RTC::I420Buffer::Create(64, 48))
                                 .set_color_space(colorSpace)
                                 .build());
    }
    // Reads what the manager finally set on the source, after mute, room and stream volumes have
    // been combined.
    double Volume() const { return audioSource->volume(); }

    RTC::scoped_refptr<RTC::AudioSource> audioSource;
    RTC::scoped_refptr<PushedVideoSource> videoSource;
    RTC::scoped_refptr<RTC::MediaStream> stream;
};

// The members are destroyed in reverse order: the remote streams first, then the manager, then the
// delegate. TearDown has shut the manager down before that.
class IncomingStreams : public testing::Test {
protected:
    void SetUp() override { manager.Init(delegate); }
    void TearDown() override { manager.ShutDown(); }
    RemoteStream& Add(const std::string& id, AudioCodec audio = AudioCodec::Opus)
    {
        // The vector holds pointers, so the returned reference stays valid when a later Add makes
        // the vector grow.
        auto& remote = *streams.emplace_back(std::make_unique<RemoteStream>(id));
        manager.AddIncomingStream(id, remote.stream, VideoCodec::VP8, audio);
        return remote;
    }
    // The arrival connection and the described stream are separate arguments, so a test can let
    // one participant speak for another's stream.
    void Colour(const std::string& arrivedOn, const std::string& streamId, const VideoColorCharacteristics& colour)
    {
        manager.OnDataChannelMessage({arrivedOn, Stream::VideoColorCharacteristicsBroadcaster::MakeMessage(streamId, colour)});
    }

    std::shared_ptr<RoomDelegateForStreams> delegate = std::make_shared<RoomDelegateForStreams>();
    IncomingStreamManager manager;
    std::vector<std::unique_ptr<RemoteStream>> streams;
};

// The source volume is the room volume for the stream's kind times the stream's own volume, and
// zero while playback is muted or room audio is off. The camera follows the participant volume and
// the screen the content volume.
TEST_F(IncomingStreams, SourceVolumeFollowsMuteKindAndStreamVolumes)
{
    auto& camera = Add(kCamera);
    auto& screen = Add(kScreen);
    struct Step {
        const char* what;
        std::function<void()> change;
        double camera;
        double screen;
    };
    // The changes add up from row to row. Screen: content 0.5 times its own 0.8 gives 0.4. Camera:
    // participants 0.25 times 1.0 gives 0.25, and after its own volume becomes 2, 0.25 * 2 = 0.5.
    const std::vector<Step> steps = {
        {"start", [] {}, 1.0, 1.0},
        {"content 0.5",
         [&] {
             // The field is set before the signal is emitted, because the signal is what makes the
             // manager look at the new value.
             delegate->contentVolume = 0.5f;
             Q_EMIT delegate->RoomStreamAudioPlaybackVolumeChanged();
         },
         1.0, 0.5},
        {"screen 0.8", [&] { manager.SetRemoteVolume(kScreen, 0.8); }, 1.0, 0.4},
        {"participants 0.25",
         [&] {
             delegate->participantVolume = 0.25f;
             Q_EMIT delegate->RoomParticipantAudioPlaybackVolumeChanged();
         },
         0.25, 0.4},
        {"muted",
         [&] {
             delegate->playbackMuted = true;
             Q_EMIT delegate->IsRoomAudioPlaybackMutedChanged();
         },
         0.0, 0.0},
        {"camera 2 while muted", [&] { manager.SetRemoteVolume(kCamera, 2.0); }, 0.0, 0.0},
        {"unmuted",
         [&] {
             // The camera comes back at 0.5, not 0.25: the volume of 2 set during the mute was
             // stored, although it could not be heard then.
             delegate->playbackMuted = false;
             Q_EMIT delegate->IsRoomAudioPlaybackMutedChanged();
         },
         0.5, 0.4},
        // Room audio off, then playback muted and unmuted: the unmute must not bring the sound back.
        {"room audio disabled",
         [&] {
             delegate->audioDisabled = true;
             Q_EMIT delegate->IsRoomAudioDisabledChanged();
         },
         0.0, 0.0},
        {"muted while disabled",
         [&] {
             delegate->playbackMuted = true;
             Q_EMIT delegate->IsRoomAudioPlaybackMutedChanged();
         },
         0.0, 0.0},
        {"unmuted while disabled",
         [&] {
             delegate->playbackMuted = false;
             Q_EMIT delegate->IsRoomAudioPlaybackMutedChanged();
         },
         0.0, 0.0},
        {"room audio enabled",
         [&] {
             // Neither the mute nor the disabling touched the stored volumes, so both streams
             // return to the values they had before.
             delegate->audioDisabled = false;
             Q_EMIT delegate->IsRoomAudioDisabledChanged();
         },
         0.5, 0.4},
    };
    for (const auto& step : steps) {
        step.change();
        // This comparison allows only a few units in the last place. Passing 0.8 through a float
        // on the way would give 0.800000012 * 0.5 and fail.
        EXPECT_DOUBLE_EQ(camera.Volume(), step.camera) << step.what;
        EXPECT_DOUBLE_EQ(screen.Volume(), step.screen) << step.what;
    }
    // The getter returns the stream's own volume of 2, not the product 0.5 that is set on the
    // source.
    EXPECT_FLOAT_EQ(manager.GetRemoteVolume(kCamera), 2.0f);
}

TEST_F(IncomingStreams, RemoteVolumeSignalsAndLosslessAudio)
{
    QSignalSpy volumeSignals(&manager, &IncomingStreamManager::RemoteVolumeChanged);
    // No track yet: nothing is stored, but the value read before was 1.0, so 0.5 is a change.
    manager.SetRemoteVolume("nobody", 0.5);
    EXPECT_EQ(volumeSignals.count(), 1);
    // The value read for an unknown stream is still 1.0, so setting 1.0 is no change and the count
    // stays at one.
    manager.SetRemoteVolume("nobody", 1.0);
    EXPECT_EQ(volumeSignals.count(), 1);
    EXPECT_FLOAT_EQ(manager.GetRemoteVolume("nobody"), 1.0f);

    // Switching a stream that has no track must do no harm, and such a stream does not count as
    // lossless.
    manager.SetAudioPlaybackEnabled("nobody", false);
    EXPECT_FALSE(manager.IsAudioLossless("nobody"));
    // The codec given with the stream decides: LPCM is lossless and Opus is not.
    Add(kCamera, AudioCodec::LPCM);
    Add(kBobCamera, AudioCodec::Opus);
    EXPECT_TRUE(manager.IsAudioLossless(kCamera));
    EXPECT_FALSE(manager.IsAudioLossless(kBobCamera));
}

TEST_F(IncomingStreams, SamplesFollowThePlaybackSwitchAlsoWhenTheTrackCameSwitchedOff)
{
    // Set before the track exists. The manager has to remember the switch and apply it when the
    // track comes, or the first sound below would get through.
    manager.SetAudioPlaybackEnabled(kCamera, false);
    auto& camera = Add(kCamera);
    EXPECT_FALSE(manager.IsAudioPlaybackEnabled(kCamera));
    // The delegate's count is read right after the push, so a block that passes must reach it
    // before OnData returns.
    camera.Sound();
    EXPECT_EQ(delegate->sampleBlocks, 0);

    QSignalSpy playbackSignals(&manager, &IncomingStreamManager::IsAudioPlaybackEnabledChanged);
    manager.SetAudioPlaybackEnabled(kCamera, true);
    EXPECT_EQ(playbackSignals.count(), 1);
    camera.Sound();
    EXPECT_EQ(delegate->sampleBlocks, 1);

    // Off again on a live track: the block below must not raise the count from one.
    manager.SetAudioPlaybackEnabled(kCamera, false);
    camera.Sound();
    EXPECT_EQ(delegate->sampleBlocks, 1);
}

// What one level-meter subscriber has heard, from the meter's thread.
struct Levels {
    // The callback holds a pointer to this object, so the object must stay in place and alive
    // until it is unsubscribed or the manager is shut down.
    std::function<void(const std::vector<double>&, double, double)> Callback()
    {
        return [this](const std::vector<double>& levels, double, double) {
            std::lock_guard lock(mutex);
            ++reports;
            // Keeps only the levels of the newest report, one value for each channel. The two
            // other numbers are not used.
            last = levels;
        };
    }
    int Reports()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::mutex mutex;
    int reports = 0;
    std::vector<double> last;
};

TEST_F(IncomingStreams, LevelMetersHearTheirStreamFromBeforeItsMediaCameUntilTheLastSubscriberLeaves)
{
    Levels early, late, bobs;
    const auto first = manager.SubscribeToAudioMeter(kCamera, early.Callback());
    // 36 characters are the 32 digits and four hyphens of a UUID. With braces it would be 38.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first.find_first_of("{}"), std::string::npos);
    // Bob's stream stays silent throughout, so a report here would mean that a meter hears a
    // stream other than its own.
    const auto bobsSubscriber = manager.SubscribeToAudioMeter(kBobCamera, bobs.Callback());
    auto& camera = Add(kCamera);
    Add(kBobCamera);
    // Pushes another block at each poll, because the meter reports only while sound keeps coming.
    // The number is the total since the Levels object was made, not an increase.
    const auto heard = [&](Levels& levels, int reports) {
        return WaitFor([&] {
            camera.Sound();
            return levels.Reports() >= reports;
        });
    };

    // Subscribed before the track came: its meter joined the track. Only alice's stream sounds.
    ASSERT_TRUE(heard(early, 2));
    {
        // The meter's thread may still be reporting, so the levels are read under the same lock
        // the callback takes.
        std::lock_guard lock(early.mutex);
        ASSERT_EQ(early.last.size(), 2u);
        // A constant 1000 on both channels: 20 log10(1000 / (32767 / sqrt 2)) dB.
        EXPECT_NEAR(early.last[0], -27.3, 0.2);
        EXPECT_NEAR(early.last[1], -27.3, 0.2);
    }
    EXPECT_EQ(bobs.Reports(), 0);

    // The first leaves, the second goes on hearing; the meter goes with the last subscriber, and a
    // new subscription gets a new one.
    const auto second = manager.SubscribeToAudioMeter(kCamera, late.Callback());
    // Two subscribers to one stream get different ids, so that one can leave without the other.
    EXPECT_NE(second, first);
    manager.UnsubscribeFromAudioMeter(kCamera, first);
    // An unknown id on a known stream, and a valid id on the wrong stream, must both be ignored.
    // That the late subscriber still hears three reports below shows it.
    manager.UnsubscribeFromAudioMeter(kCamera, "not-a-subscriber");
    manager.UnsubscribeFromAudioMeter("nobody", second);
    // Taken after the unsubscription. The equality below holds only if no callback to the first
    // subscriber is still to come once that call has returned.
    const int earlyReports = early.Reports();
    ASSERT_TRUE(heard(late, 3));
    EXPECT_EQ(early.Reports(), earlyReports);
    manager.UnsubscribeFromAudioMeter(kCamera, second);
    camera.Sound(); // reaches no meter that is gone
    Levels again;
    // The id is dropped here, because ShutDown ends this subscription.
    manager.SubscribeToAudioMeter(kCamera, again.Callback());
    EXPECT_TRUE(heard(again, 1));

    manager.UnsubscribeFromAudioMeter(kBobCamera, bobsSubscriber);
    manager.ShutDown();
    // An empty id tells the caller that there is no subscription, so nothing needs to be
    // unsubscribed later.
    EXPECT_TRUE(manager.SubscribeToAudioMeter(kCamera, again.Callback()).empty()) << "no handler after ShutDown";
}

// The range and the HDR metadata keep their defaults. The value is sent as text and then compared
// whole, so the defaults must survive the trip as well.
VideoColorCharacteristics BT2020PQ()
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    colour.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    colour.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    return colour;
}

// Differs from BT2020PQ() in the transfer characteristic alone, so taking one announcement for the
// other shows up in that field.
VideoColorCharacteristics HLG()
{
    auto colour = BT2020PQ();
    colour.transferCharacteristic = TransferCharacteristic::ARIB_STD_B67;
    return colour;
}

TEST_F(IncomingStreams, FramesCarryTheirOwnColourElseTheOwnersLatestAnnouncement)
{
    // Announced before the media arrived: applied when the track comes.
    Colour(kCamera, kScreen, HLG());
    // The announcement came in on alice's camera connection and was about her screen, which is
    // allowed because the owner is the same.
    auto& screen = Add(kScreen);
    // Differs from both announcements, so the steps below can tell a frame's own colour from an
    // announced one.
    const RTC::ColorSpace bt601(RTC::ColorSpace::PrimaryID::kSMPTE170M, RTC::ColorSpace::TransferID::kSMPTE170M,
                                RTC::ColorSpace::MatrixID::kSMPTE170M, RTC::ColorSpace::RangeID::kLimited);
    struct Step {
        const char* what;
        std::function<void()> action;
        VideoColorCharacteristics expected;
    };
    // The rows build on each other. Bob's HLG must leave alice's PQ in place, her own HLG then
    // replaces it, and from the first frame that carries BT.601 on that colour stays, even for
    // frames without one.
    const std::vector<Step> steps = {
        {"announced before the track", [&] { screen.Show(); }, HLG()},
        // The newest announcement replaces the first, on the receiving side too.
        {"announced again", [&] { Colour(kCamera, kScreen, BT2020PQ()); screen.Show(); }, BT2020PQ()},
        // Bob's connection may not speak for alice's stream.
        {"forged by another participant", [&] { Colour(kBobCamera, kScreen, HLG()); screen.Show(); }, BT2020PQ()},
        {"owner's other connection", [&] { Colour(kScreen, kScreen, HLG()); screen.Show(); }, HLG()},
        {"frame carries colour", [&] { screen.Show(bt601); }, VideoColorCharacteristics::FromWebRTC(bt601)},
        {"later frames without colour keep the frame's", [&] { screen.Show(); }, VideoColorCharacteristics::FromWebRTC(bt601)},
    };
    for (const auto& step : steps) {
        step.action();
        const auto frame = delegate->LastFrame();
        // Stops before the frame is dereferenced below in case none was delivered.
        ASSERT_TRUE(frame) << step.what;
        EXPECT_EQ(frame->colorCharacteristics, step.expected)
            << step.what << ": " << frame->colorCharacteristics.GetDescription();
    }

    // No colour was announced for this stream and the frame has none, so BT709 is the fallback. It
    // also shows that the announcement for alice's screen did not spread to her camera.
    auto& camera = Add(kCamera);
    camera.Show();
    EXPECT_EQ(delegate->LastFrame()->colorCharacteristics, VideoColorCharacteristics::BT709());
}

// The request for a stream and the room's switch are kept apart, and frames pass only when both
// are on.
TEST_F(IncomingStreams, RoomVideoSwitchRestoresExactlyTheRequestedStreams)
{
    auto& camera = Add(kCamera);
    auto& screen = Add(kScreen);
    manager.SetVideoRenderEnabled(kScreen, false);
    // The frame fields say whether a pushed frame reaches the delegate. screenRequested is what
    // the getter reports, which is the request and not whether frames flow.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool cameraFrames;
        bool screenFrames;
        bool screenRequested;
    };
    // The screen is requested while the room's video is off: no frames yet, but the getter already
    // says true. Switching the room on then brings back both streams, the screen by that later
    // request.
    const std::vector<Step> steps = {
        {"screen off", [] {}, true, false, false},
        {"room video off",
         [&] {
             delegate->videoDisabled = true;
             Q_EMIT delegate->IsRoomVideoDisabledChanged();
         },
         false, false, false},
        {"screen requested while room video off", [&] { manager.SetVideoRenderEnabled(kScreen, true); }, false, false, true},
        {"room video on",
         [&] {
             delegate->videoDisabled = false;
             Q_EMIT delegate->IsRoomVideoDisabledChanged();
         },
         true, true, true},
    };
    for (const auto& step : steps) {
        step.change();
        for (auto [remote, expected] : {std::pair {&camera, step.cameraFrames}, {&screen, step.screenFrames}}) {
            // A frame counts as delivered when LastFrame() no longer equals the one read just
            // before the push.
            const auto before = delegate->LastFrame();
            remote->Show();
            EXPECT_EQ(delegate->LastFrame() != before, expected) << step.what;
        }
        // The camera stays requested even while the room's switch holds its frames back.
        EXPECT_TRUE(manager.IsVideoRenderEnabled(kCamera)) << step.what;
        EXPECT_EQ(manager.IsVideoRenderEnabled(kScreen), step.screenRequested) << step.what;
    }
    QSignalSpy renderSignals(&manager, &IncomingStreamManager::IsVideoRenderEnabledChanged);
    // A stream without a track reports itself off, so switching it on is a change every time.
    manager.SetVideoRenderEnabled("nobody", true);
    manager.SetVideoRenderEnabled("nobody", true);
    EXPECT_EQ(renderSignals.count(), 2);
}

TEST_F(IncomingStreams, AfterShutDownNoTrackIsTakenAndTheHeldOnesAreOff)
{
    auto& camera = Add(kCamera);
    manager.ShutDown();
    // Read from the tracks themselves and not through the manager, so this shows that ShutDown
    // really switched off the tracks it held.
    EXPECT_FALSE(camera.stream->GetAudioTracks().front()->enabled());
    EXPECT_FALSE(camera.stream->GetVideoTracks().front()->enabled());
    // The remote stream is a temporary that lives until the call returns. After ShutDown the
    // manager has nothing to take it with, and the queries below answer as off.
    manager.AddIncomingStream(kBobCamera, RemoteStream(kBobCamera).stream, VideoCodec::VP8, AudioCodec::Opus);
    EXPECT_FALSE(manager.IsVideoRenderEnabled(kBobCamera));
    EXPECT_FALSE(manager.IsAudioPlaybackEnabled(kBobCamera));
    // Differs from an unknown stream on a running manager, whose volume reads 1.0: after ShutDown
    // the answer is 0.
    EXPECT_EQ(manager.GetRemoteVolume(kBobCamera), 0.0f);
}

} // namespace
} // namespace Halvoren::Test
