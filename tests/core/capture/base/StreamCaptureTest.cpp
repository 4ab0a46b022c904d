// The capture base: switches, codec choice, the video path's sinks, mirroring, adaptation and black
// frames, and the audio path's rate choice, 10 ms blocks and silence, with sinks of the test's own.
#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <vector>

#include "support/FrameSink.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include "audio/AudioSegment.h"
#include "capture/StreamCapture.h"
#include "config/Configuration.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/I420Buffer.h"
#include "support/AudioTone.h"
#include "support/LogTail.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"

// FFmpeg's frame allocator, taken over for this test program: it fails as many times as the calling
// thread asks and otherwise hands on to FFmpeg's own.
namespace {
// Kept per thread, so allocations made on other threads in the meantime still succeed.
thread_local int failingFrameAllocations = 0;
}

// The program's own definition is found before the one in the shared library, and C linkage gives
// it the same symbol name, so FFmpeg calls made through dynamic linking land here.
extern "C" AVFrame* av_frame_alloc()
{
    if (failingFrameAllocations > 0) {
        --failingFrameAllocations;
        return nullptr;
    }
    using Alloc = AVFrame* (*)();
    // RTLD_NEXT looks past this definition to the next one in search order; calling av_frame_alloc
    // by name here would recurse without end. The static keeps the result, so the lookup happens
    // once.
    static const auto real = reinterpret_cast<Alloc>(dlsym(RTLD_NEXT, "av_frame_alloc"));
    return real();
}

namespace Halvoren::Test {
namespace {

// Room-wide switches the test sets.
class SwitchDelegate : public CaptureRoomDelegate {
public:
    bool IsRoomAudioDisabled() const override { return audioDisabled; }
    bool IsRoomAudioPlaybackMuted() const override { return playbackMuted; }
    float GetRoomParticipantAudioPlaybackVolume() const override { return participantVolume; }
    float GetRoomStreamAudioPlaybackVolume() const override { return streamVolume; }
    bool IsRoomVideoDisabled() const override { return videoDisabled; }

    // Setting a field emits nothing by itself. A test that wants the capture to react must also
    // emit the matching room signal, after the field is set.
    std::atomic<bool> audioDisabled {false};
    std::atomic<bool> playbackMuted {false};
    std::atomic<bool> videoDisabled {false};
    // Plain floats, unlike the switches above: set them before the capture is created.
    float participantVolume = 1.0f;
    float streamVolume = 1.0f;
};

struct Block {
    int rate;
    size_t channels;
    size_t frames;
    // Empty when the block came through the overload that carries no timestamp.
    std::optional<int64_t> timestamp;
    // Interleaved samples, channels * frames of them.
    std::vector<int16_t> samples;
};

struct AudioSink : RTC::AudioTrackSinkInterface {
    // Forwards to the timestamped overload, so both ways in record to the same list.
    void OnData(const void* data, int bits, int rate, size_t channels, size_t frames) override
    {
        OnData(data, bits, rate, channels, frames, std::nullopt);
    }
    void OnData(const void* data, int, int rate, size_t channels, size_t frames,
                std::optional<int64_t> timestamp) override
    {
        const auto* samples = static_cast<const int16_t*>(data);
        std::lock_guard lock(mutex);
        // The samples are copied, because the caller's buffer need not outlive the call. They are
        // read as 16-bit whatever the bits argument says.
        blocks.push_back({rate, channels, frames, timestamp, std::vector<int16_t>(samples, samples + channels * frames)});
    }
    // Hands out a copy made under the lock, so a test can walk through it while more blocks
    // arrive.
    std::vector<Block> Blocks()
    {
        std::lock_guard lock(mutex);
        return blocks;
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return blocks.size();
    }
    std::mutex mutex;
    std::vector<Block> blocks;
};

// Answers with whatever adaptation the test put in and keeps the requested bit rates in order of
// arrival. There is no lock, so read the list after the broadcast call has returned.
struct RecordingAdapter : VideoQualityAdaptationSource {
    VideoQualityAdaptation GetAdaptation() override { return adaptation; }
    void ConfigureOutboundBitRate(int32_t requested) override { reported.push_back(requested); }
    VideoQualityAdaptation adaptation;
    std::vector<int32_t> reported;
};

// A frame whose left half is dark and right half bright, so a mirrored copy shows.
RTC::VideoFrame HalfFrame(int width, int height)
{
    auto buffer = RTC::I420Buffer::Create(width, height);
    RTC::I420Buffer::SetBlack(buffer.get());
    // Rows are addressed through the stride, which may be larger than the width. With an odd width
    // the bright half gets the extra column: width 5 fills columns 2 to 4.
    for (int y = 0; y < height; ++y)
        std::fill_n(buffer->MutableDataY() + y * buffer->StrideY() + width / 2, width - width / 2, 200);
    // The adaptation test looks for this timestamp again on the scaled frame.
    return RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(1234).build();
}

// One corner pixel is enough to tell the two sides apart: the tests expect 16 for the dark half
// and 200 once the picture is mirrored.
uint8_t LeftLuma(const RTC::VideoFrame& frame)
{
    return frame.video_frame_buffer()->GetI420()->DataY()[0];
}

// A 10 ms tone block at the given rate.
Stream::AudioSegment S16Block(std::vector<int16_t>& samples, int rate, int channels, int64_t timestamp)
{
    // The caller provides the sample storage and each call replaces its content. A hundredth of
    // the rate gives the length, so 44100 Hz makes 441 frames.
    samples = Tone(rate, size_t(channels), 440, 8000, 0, size_t(rate / 100));
    return S16Segment(samples, rate, channels, timestamp);
}

TEST(StreamCaptureTest, SendingFollowsOwnAndRoomSwitches)
{
    // A frame is delivered when it is forced, or when the own switch is on and no living room
    // delegate has video disabled.
    struct Case {
        bool delegateAlive;
        bool roomVideoDisabled;
        bool ownVideo;
        bool force;
        bool delivered;
    };
    const Case cases[] = {
        {true, false, true, false, true},   {true, true, true, false, false},  {true, false, false, false, false},
        {true, true, true, true, true},     {false, false, true, false, true}, {false, false, false, false, false},
        {false, false, false, true, true},
    };
    for (const Case& c : cases) {
        auto room = std::make_shared<SwitchDelegate>();
        room->videoDisabled = c.roomVideoDisabled;
        TestCapture capture(room);
        // These rows give up the test's own reference to the room before anything is sent, which
        // leaves the own switch and force to decide.
        if (!c.delegateAlive)
            room.reset();
        capture.SetVideoCaptureEnabled(c.ownVideo);
        FrameSink broadcast;
        capture.AddBroadcastSink(&broadcast, {});
        capture.BroadcastVideoFrame(HalfFrame(64, 32), c.force);
        EXPECT_EQ(broadcast.Count(), c.delivered ? 1u : 0u)
            << c.delegateAlive << c.roomVideoDisabled << c.ownVideo << c.force;
        // Force lets a frame through without changing the reported state: the fourth row delivers
        // its frame while this still reads false.
        EXPECT_EQ(capture.IsVideoCaptureEnabled(), c.ownVideo && !(c.delegateAlive && c.roomVideoDisabled));
        capture.RemoveSink(&broadcast);
    }
}

TEST(StreamCaptureTest, SwitchSignalsOnlyOnChange)
{
    TestCapture capture;
    int video = 0;
    int audio = 0;
    QObject::connect(&capture, &StreamCapture::IsVideoCaptureEnabledChanged, [&] { ++video; });
    QObject::connect(&capture, &StreamCapture::IsAudioCaptureEnabledChanged, [&] { ++audio; });
    // Both switches start out on, so setting them to true again is no change and must stay silent.
    capture.SetVideoCaptureEnabled(true);
    capture.SetAudioCaptureEnabled(true);
    EXPECT_EQ(video, 0);
    EXPECT_EQ(audio, 0);
    capture.SetVideoCaptureEnabled(false);
    capture.SetAudioCaptureEnabled(false);
    EXPECT_EQ(video, 1);
    EXPECT_EQ(audio, 1);
}

TEST(StreamCaptureTest, ShutDownDetachesTheTrackSourcesAndApplySettingsRestores)
{
    TestCapture capture;
    FrameSink sink;
    capture.ShutDownCapture();
    // Shutting down a second time must do no harm.
    capture.ShutDownCapture();
    EXPECT_FALSE(capture.IsCapturing());
    capture.AddBroadcastSink(&sink, {});
    // Even a forced frame must not reach the sink while the capture is shut down.
    capture.BroadcastVideoFrame(HalfFrame(64, 32), true);
    EXPECT_EQ(sink.Count(), 0u);
    // Applying unchanged settings is enough to bring the capture back. The sink added during the
    // shutdown then gets frames without being added again.
    capture.ApplySettings(capture.settings);
    EXPECT_TRUE(capture.IsCapturing());
    capture.BroadcastVideoFrame(HalfFrame(64, 32), false);
    EXPECT_EQ(sink.Count(), 1u);
    capture.RemoveSink(&sink);
}

TEST(StreamCaptureTest, SettingsTurnBlurAndEchoCancellationOnAndOff)
{
    struct Case {
        int deviceKind;
        int blur;
        bool echo;
    };
    // The rows keep the echo setting and the device kind apart. The second has the setting off on
    // kind 1 and still expects the audio option on, while the third has it on for kind 0 and
    // expects the option off. A blur of 1 shows that the smallest step already counts as enabled.
    for (const Case& c : {Case {1, 0, true}, Case {1, 40, false}, Case {0, 1, true}, Case {2, 0, false}}) {
        TestCapture capture({}, c.deviceKind);
        capture.settings.video.backgroundBlur = c.blur;
        capture.settings.audio.enableEchoCancellation = c.echo;
        capture.ApplySettings(capture.settings);
        EXPECT_EQ(capture.GetBackgroundBlur().IsEnabled(), c.blur != 0);
        EXPECT_EQ(capture.IsEchoCancellationEnabled(), c.echo);
        // The audio options ask for echo cancellation on the user's own camera stream only.
        EXPECT_EQ(capture.GetAudioOptions().echo_cancellation, std::optional<bool>(c.deviceKind == 1));
    }
}

TEST(StreamCaptureTest, CodecChoice)
{
    struct Case {
        int deviceKind;
        VideoCodec settingsVideo;
        int settingsAudio;
        std::optional<int> configuredVideo; // the key of the capture's kind
        std::optional<int> configuredAudio;
        VideoCodec video;
        AudioCodec audio;
    };
    // With neither setting nor key, kind 1 falls back to VP8 and kind 0 to VP9, both with Opus.
    // Configured values 7 and 3 on kind 0 end in the same codecs as no keys at all, whereas 4 and
    // 2 select H264 and LPCM. An audio codec in the settings does apply to kind 1, as the third
    // row shows; the configured audio key does not.
    const Case cases[] = {
        {1, VideoCodec::None, 0, {}, {}, VideoCodec::VP8, AudioCodec::Opus},
        {0, VideoCodec::None, 0, {}, {}, VideoCodec::VP9, AudioCodec::Opus},
        {1, VideoCodec::AV1, 2, {}, {}, VideoCodec::AV1, AudioCodec::LPCM},
        {0, VideoCodec::None, 0, 7, 3, VideoCodec::VP9, AudioCodec::Opus},
        {0, VideoCodec::None, 0, 4, 2, VideoCodec::H264, AudioCodec::LPCM},
        {1, VideoCodec::None, 0, 3, 2, VideoCodec::AV1, AudioCodec::Opus}, // the camera's audio is always Opus
        {1, VideoCodec::None, 0, 6, {}, VideoCodec::VP8, AudioCodec::Opus},
    };
    for (const Case& c : cases) {
        TestCapture capture({}, c.deviceKind);
        capture.settings.video.codec = c.settingsVideo;
        capture.settings.audio.codec = c.settingsAudio;
        const char* videoKey = c.deviceKind == 1 ? "UserCameraVideoCodec" : "ContentStreamVideoCodec";
        // Configuration is shared by the whole process, so a key left over from the previous row
        // would change what this row sees.
        Configuration::RemoveProperty("UserCameraVideoCodec");
        Configuration::RemoveProperty("ContentStreamVideoCodec");
        Configuration::RemoveProperty("ContentStreamAudioCodec");
        if (c.configuredVideo)
            Configuration::SetPropertyInt(videoKey, *c.configuredVideo);
        if (c.configuredAudio)
            Configuration::SetPropertyInt("ContentStreamAudioCodec", *c.configuredAudio);
        EXPECT_EQ(capture.GetVideoCodec(), c.video) << c.deviceKind << " " << c.configuredVideo.value_or(-1);
        EXPECT_EQ(capture.GetAudioCodec(), c.audio) << c.deviceKind << " " << c.configuredAudio.value_or(-1);
        EXPECT_EQ(capture.IsAudioLossless(), c.audio == AudioCodec::LPCM);
    }
    // Leaves no keys behind for later tests. The checks in the loop are EXPECTs, so a failed row
    // still gets here.
    Configuration::RemoveProperty("UserCameraVideoCodec");
    Configuration::RemoveProperty("ContentStreamVideoCodec");
    Configuration::RemoveProperty("ContentStreamAudioCodec");
}

TEST(StreamCaptureTest, RenderBroadcastAndMirrorMatrix)
{
    struct Case {
        bool render;
        bool mirror;
        bool force;
        bool renderGets;
        bool sendGets;
    };
    // Previews get the frame when rendering is on or the frame is forced, while the broadcast side
    // gets it in all four rows. The last row shows that a forced frame is still mirrored for the
    // previews.
    const Case cases[] = {
        {true, false, false, true, true}, {false, false, false, false, true}, {true, true, false, true, true},
        {false, true, true, true, true},
    };
    for (const Case& c : cases) {
        TestCapture capture;
        FrameSink render;
        FrameSink broadcast;
        capture.AddRenderSink(&render);
        capture.AddBroadcastSink(&broadcast, {});
        capture.SetVideoRenderEnabled(c.render);
        capture.SetLocalMirroringEnabled(c.mirror);
        capture.BroadcastVideoFrame(HalfFrame(64, 32), c.force);
        // Asserted and not just expected, because the pixel checks below need a frame to look at.
        ASSERT_EQ(render.Count(), c.renderGets ? 1u : 0u) << c.render << c.mirror << c.force;
        ASSERT_EQ(broadcast.Count(), c.sendGets ? 1u : 0u);
        if (c.renderGets) {
            // Mirroring moves the bright half to the left, so the corner reads 200 where it was
            // 16.
            EXPECT_EQ(LeftLuma(render.Last()), c.mirror ? 200 : 16);
        }
        // The published picture is never mirrored.
        EXPECT_EQ(LeftLuma(broadcast.Last()), 16);
        capture.RemoveSink(&render);
        capture.RemoveSink(&broadcast);
    }
}

TEST(StreamCaptureTest, SinkAddedTwiceIsRemovedAtOnce)
{
    TestCapture capture;
    FrameSink sink;
    capture.AddBroadcastSink(&sink, {});
    // The second registration must not outlive the single removal below, or the capture would go
    // on calling a sink its owner believes detached.
    capture.AddBroadcastSink(&sink, {});
    capture.RemoveSink(&sink);
    capture.BroadcastVideoFrame(HalfFrame(64, 32), false);
    EXPECT_EQ(sink.Count(), 0u);
}

TEST(StreamCaptureTest, AdaptationScalesBroadcastFramesAndReportsTheBitrateOfEveryFrame)
{
    struct Case {
        int width;
        int height;
        int target;
        int sentWidth;
        int sentHeight;
    };
    // The target is a height, and the width follows the source's shape, rounded down: 1366 * 720 /
    // 768 = 1280.6 becomes 1280, and 1280 * 240 / 720 = 426.7 becomes 426. A target of 0 leaves
    // the size alone.
    const Case cases[] = {
        {1920, 1080, 720, 1280, 720}, {1366, 768, 720, 1280, 720}, {1280, 720, 240, 426, 240},
        {640, 360, 0, 640, 360},
    };
    for (const Case& c : cases) {
        TestCapture capture;
        capture.settings.maxBitRate = 2500000;
        auto adapter = std::make_shared<RecordingAdapter>();
        adapter->adaptation = {1, c.target, 786432};
        capture.SetVideoQualityAdapter(adapter);
        FrameSink render;
        FrameSink broadcast;
        capture.AddRenderSink(&render);
        capture.AddBroadcastSink(&broadcast, {});
        auto frame = HalfFrame(c.width, c.height);
        // Set so that the checks below can tell whether scaling carries the colour space over to
        // the new frame.
        frame.set_color_space(VideoColorCharacteristics::BT709().ToWebRTC());
        capture.BroadcastVideoFrame(frame, false);
        ASSERT_EQ(broadcast.Count(), 1u);
        const auto sent = broadcast.Last();
        EXPECT_EQ(sent.width(), c.sentWidth) << c.width << "x" << c.height;
        EXPECT_EQ(sent.height(), c.sentHeight);
        EXPECT_EQ(sent.timestamp_us(), 1234);
        EXPECT_TRUE(sent.color_space().has_value());
        // Previews keep the full picture.
        EXPECT_EQ(render.Last().width(), c.width);
        // One frame makes one report, also in the row that isn't scaled. The value is the
        // maxBitRate from the settings, not the number in the adaptation.
        EXPECT_EQ(adapter->reported, std::vector<int32_t>({2500000}));
        capture.RemoveSink(&render);
        capture.RemoveSink(&broadcast);
    }
}

TEST(StreamCaptureTest, BlackFramesWhileThePictureIsOff)
{
    struct Case {
        int deviceKind;
        StreamVideoResolution resolution;
        size_t expected; // black frames after switching the picture off
    };
    // A content stream sends 30 at 100 ms intervals, a camera one per change, a stream of no known
    // resolution none.
    const Case cases[] = {{0, k720p, 30}, {1, k720p, 1}, {0, kVideoResolutionNone, 0}};
    for (const Case& c : cases) {
        auto room = std::make_shared<SwitchDelegate>();
        TestCapture capture(room, c.deviceKind);
        capture.settings.video.resolution = c.resolution;
        capture.ApplySettings(capture.settings);
        FrameSink broadcast;
        FrameSink render;
        capture.AddBroadcastSink(&broadcast, {});
        capture.AddRenderSink(&render);
        capture.SetVideoRenderEnabled(false);
        // The flag has to change before the signal goes out, since whoever handles the signal asks
        // the delegate for the current state.
        room->videoDisabled = true;
        Q_EMIT room->IsRoomVideoDisabledChanged();
        // With nothing expected the wait would succeed at once and prove nothing, so that row
        // relies on the pause below. Thirty frames at 100 ms take about 3 s of the 10 s allowed.
        if (c.expected > 0) {
            ASSERT_TRUE(WaitFor([&] { return broadcast.Count() >= c.expected; }, 10000)) << c.deviceKind;
        }
        // Nothing more comes: the timer has spent its frames.
        WaitFor([] { return false; }, 400);
        // The 400 ms pause covers about four timer intervals, so a timer still running would have
        // pushed the count past the expected number.
        EXPECT_EQ(broadcast.Count(), c.expected);
        // A forced frame reaches the previews even while rendering is off.
        EXPECT_EQ(render.Count(), c.expected);
        if (c.expected > 0) {
            const auto frame = broadcast.Last();
            // The black frames take their size from the stream's resolution, as no real frame was
            // sent that could have supplied one.
            EXPECT_EQ(frame.width(), 1280);
            EXPECT_EQ(frame.height(), 720);
            EXPECT_EQ(frame.video_frame_buffer()->GetI420()->DataY()[0], 16);
        }
        capture.RemoveSink(&broadcast);
        capture.RemoveSink(&render);
    }
}

TEST(StreamCaptureTest, RateAndLayoutChoice)
{
    struct Case {
        int sourceRate;
        StreamAudioSampleRate streamRate;
        int sentRate;
    };
    // With no stream rate set, 96000 goes out as 48000 and 32000 as 44100. In the third row the
    // stream's own rate wins, although the source already runs at 48000.
    for (const Case& c : {Case {96000, StreamAudioSampleRateNone, 48000}, Case {32000, StreamAudioSampleRateNone, 44100},
                          Case {48000, StreamAudioSampleRate44100, 44100}}) {
        TestCapture capture;
        capture.SetAudioSampleRate(c.streamRate);
        AudioSink sink;
        capture.AddBroadcastSink(&sink);
        std::vector<int16_t> samples;
        // Several blocks go in because a rate converter may hold back its first output; the checks
        // then look at the last block that came out.
        for (int i = 0; i < 5; ++i)
            capture.BroadcastAudio(S16Block(samples, c.sourceRate, 2, 1000 + 10 * i), false);
        const auto blocks = sink.Blocks();
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().rate, c.sentRate) << c.sourceRate;
        // No layout was set on this capture, and the two source channels come out as two.
        EXPECT_EQ(blocks.back().channels, 2u);
        capture.RemoveSink(&sink);
    }
}

// The converter need not hand back exactly 10 ms; with echo cancellation the capture path collects
// its output and processes and sends whole 10 ms blocks, stamped 10 ms apart.
TEST(StreamCaptureTest, EchoCancelledAudioGoesOutInExact10msBlocks)
{
    // Both levels must keep to the same block size and spacing, whatever the noise suppression
    // does to the samples.
    for (NoiseSuppressionLevel level : {NoiseSuppressionLevelMedium, NoiseSuppressionLevelMaximum}) {
        TestCapture capture;
        capture.settings.audio.enableEchoCancellation = true;
        capture.settings.audio.sampleRate = StreamAudioSampleRate48000;
        capture.settings.audio.channelLayout = StreamAudioChannelLayoutMono;
        capture.ApplySettings(capture.settings);
        capture.SetNoiseSuppression(level);
        AudioSink sink;
        capture.AddBroadcastSink(&sink);
        std::vector<int16_t> samples;
        // Fifty blocks of 441 frames are half a second, or 24000 frames at 48 kHz, which makes 50
        // blocks of 480.
        for (int i = 0; i < 50; ++i)
            capture.BroadcastAudio(S16Block(samples, 44100, 2, 5000 + 10 * i), false);
        const auto blocks = sink.Blocks();
        // Five blocks, or 50 ms, may still be held back in the converter or the collecting buffer
        // when the input ends.
        ASSERT_GE(blocks.size(), 45u);
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].frames, 480u) << i;
            EXPECT_EQ(blocks[i].channels, 1u);
            if (i > 0) {
                // Reading through the optional also needs a timestamp on every block sent this
                // way.
                EXPECT_EQ(*blocks[i].timestamp - *blocks[i - 1].timestamp, 10);
            }
        }
        capture.RemoveSink(&sink);
    }
}

// A block whose frame cannot be had is dropped, neither sent nor played, with a line that says why;
// the next block goes out as usual.
TEST(StreamCaptureTest, ABlockWithoutAFrameIsDroppedAndLogged)
{
    TestCapture capture;
    // Local playback must be on, or the played sink would stay empty for a reason that has nothing
    // to do with the failed frame.
    capture.SetAudioPlaybackEnabled(true);
    AudioSink sent, played;
    capture.AddBroadcastSink(&sent);
    capture.AddRenderSink(&played);
    std::vector<int16_t> samples;
    {
        // Created before the failure, so that the logged line falls within what it watches.
        LogTail log;
        // The count belongs to this thread, so the test relies on BroadcastAudio allocating its
        // frame in the calling thread.
        failingFrameAllocations = 1;
        capture.BroadcastAudio(S16Block(samples, 48000, 2, 100), false);
        // Clears a failure that was not used up, so it can't hit a later allocation on this
        // thread.
        failingFrameAllocations = 0;
        EXPECT_TRUE(log.Contains("Failed to allocate audio frame"));
    }
    EXPECT_EQ(sent.Count(), 0u);
    EXPECT_EQ(played.Count(), 0u);
    // The failure must leave nothing behind: the very next block reaches both sinks.
    capture.BroadcastAudio(S16Block(samples, 48000, 2, 110), false);
    EXPECT_EQ(sent.Count(), 1u);
    EXPECT_EQ(played.Count(), 1u);
    capture.RemoveSink(&sent);
    capture.RemoveSink(&played);
}

TEST(StreamCaptureTest, AudioSwitchedOffIsNotConvertedUnlessEchoCancelled)
{
    TestCapture capture;
    capture.SetAudioCaptureEnabled(false);
    AudioSink sink;
    capture.AddBroadcastSink(&sink);
    std::vector<int16_t> samples;
    capture.BroadcastAudio(S16Block(samples, 48000, 2, 100), false);
    EXPECT_EQ(sink.Count(), 0u);
    // With true as the second argument the block goes out although capture is switched off; the
    // same call with false sent nothing.
    capture.BroadcastAudio(S16Block(samples, 48000, 2, 110), true);
    EXPECT_EQ(sink.Count(), 1u);
    capture.RemoveSink(&sink);
}

// Silence keeps a track fed while no audio is sent: 10 ms a tick, with the stream's rate (48 kHz
// when none) and the channel count last sent (stereo before any) when the stream has no layout.
TEST(StreamCaptureTest, SilenceCarriesTheLastChannelCountWhenTheLayoutIsUnset)
{
    struct Case {
        StreamAudioChannelLayout layout;
        int lastSentChannels; // 0: nothing sent before
        size_t channels;
    };
    // An unset layout gives two channels before any audio was sent and one after a mono block. A
    // 5.1 layout gives six without needing any earlier block.
    for (const Case& c : {Case {StreamAudioChannelLayoutUnset, 0, 2}, Case {StreamAudioChannelLayoutUnset, 1, 1},
                          Case {StreamAudioChannelLayout5_1, 0, 6}}) {
        auto room = std::make_shared<SwitchDelegate>();
        TestCapture capture(room);
        capture.settings.audio.channelLayout = c.layout;
        capture.ApplySettings(capture.settings);
        AudioSink sink;
        capture.AddBroadcastSink(&sink);
        if (c.lastSentChannels > 0) {
            std::vector<int16_t> samples;
            // Stamped with the current time, as the silence that follows carries on from the
            // timestamps of the audio sent before it.
            capture.BroadcastAudio(S16Block(samples, 48000, c.lastSentChannels, RTC::TimeMillis()), false);
        }
        // Either 0 or 1, depending on the row, so the wait below counts new blocks only.
        const size_t before = sink.Count();
        room->audioDisabled = true;
        Q_EMIT room->IsRoomAudioDisabledChanged();
        // Five more blocks make sure that the last two, compared further down, are both silence.
        ASSERT_TRUE(WaitFor([&] { return sink.Count() >= before + 5; }, 5000));
        const auto blocks = sink.Blocks();
        // Refers into the local copy, so blocks that keep arriving in the sink can't invalidate
        // it.
        const Block& silence = blocks.back();
        EXPECT_EQ(silence.channels, c.channels) << c.layout << " " << c.lastSentChannels;
        EXPECT_EQ(silence.frames, 480u);
        EXPECT_EQ(silence.rate, 48000);
        EXPECT_TRUE(std::all_of(silence.samples.begin(), silence.samples.end(), [](int16_t s) { return s == 0; }));
        // The cadence follows the timestamps: 10 ms apart.
        EXPECT_EQ(*blocks[blocks.size() - 1].timestamp - *blocks[blocks.size() - 2].timestamp, 10);
        // Audio is switched back on first, which ends the need for silence before the sink is
        // removed.
        room->audioDisabled = false;
        Q_EMIT room->IsRoomAudioDisabledChanged();
        capture.RemoveSink(&sink);
    }
}

// Blocks that share one timestamp lengthen the silence step, so silence resumes after the whole run.
TEST(StreamCaptureTest, SilenceResumesAfterARunOfBlocksWithOneTimestamp)
{
    TestCapture capture;
    AudioSink sink;
    capture.AddBroadcastSink(&sink);
    // Taken once and used for all three blocks, so they claim the same moment although together
    // they hold 30 ms of sound.
    const int64_t start = RTC::TimeMillis();
    std::vector<int16_t> samples;
    for (int i = 0; i < 3; ++i)
        capture.BroadcastAudio(S16Block(samples, 48000, 2, start), false);
    capture.SetAudioCaptureEnabled(false);
    ASSERT_TRUE(WaitFor([&] { return sink.Count() >= 4; }, 5000));
    // Index 3 is the first silent block, after the three tones. It is stamped start + 30, not
    // start + 10, because the three blocks of 10 ms are counted in full.
    EXPECT_EQ(*sink.Blocks()[3].timestamp, start + 30);
    capture.RemoveSink(&sink);
}

TEST(StreamCaptureTest, LocalPlaybackFollowsItsSwitchAndTheRoomsMute)
{
    struct Case {
        bool playback;
        bool roomMuted;
        bool roomAudioDisabled;
        bool played;
        bool sent;
    };
    // Local playback needs its own switch on, the room not muted and room audio enabled. Sending
    // depends on the room's audio switch alone, so a muted room still sends.
    const Case cases[] = {{true, false, false, true, true},
                          {false, false, false, false, true},
                          {true, true, false, false, true},
                          {true, false, true, false, false}};
    for (const Case& c : cases) {
        auto room = std::make_shared<SwitchDelegate>();
        // Set before the capture is created and without a signal, so the capture has to find these
        // values by asking the room.
        room->playbackMuted = c.roomMuted;
        room->audioDisabled = c.roomAudioDisabled;
        TestCapture capture(room);
        capture.SetAudioPlaybackEnabled(c.playback);
        AudioSink render;
        AudioSink broadcast;
        capture.AddRenderSink(&render);
        capture.AddBroadcastSink(&broadcast);
        std::vector<int16_t> samples;
        capture.BroadcastAudio(S16Block(samples, 48000, 2, 100), false);
        // Read straight after the call, without waiting: the block must have been handed to the
        // sinks by the time BroadcastAudio returns.
        EXPECT_EQ(render.Count(), c.played ? 1u : 0u) << c.playback << c.roomMuted << c.roomAudioDisabled;
        EXPECT_EQ(broadcast.Count(), c.sent ? 1u : 0u);
        capture.RemoveSink(&render);
        capture.RemoveSink(&broadcast);
    }
}

TEST(StreamCaptureTest, PlaybackVolumeFollowsCaptureAndRoomVolumes)
{
    struct Case {
        float capture;
        float playback;
        float room;
        float expected;
    };
    // The expected values are no product of the volumes: three times 0.5 would give 0.125, not 0.
    // These rows fit the sum of the three less 1.75, held at zero: 0.75 + 0.75 + 1.0 gives 0.75,
    // 0.75 + 1.0 + 0.5 gives 0.5, and 0.5 + 0.5 + 0.5 would fall to -0.25 and becomes 0.
    for (const Case& c : {Case {0.75f, 0.75f, 1.0f, 0.75f}, Case {1.0f, 0.75f, 1.0f, 1.0f}, Case {0.5f, 0.5f, 0.5f, 0.0f},
                          Case {0.75f, 1.0f, 0.5f, 0.5f}}) {
        auto room = std::make_shared<SwitchDelegate>();
        // The room's stream volume stays at 1.0, so the last two rows would come out higher if the
        // capture read that one instead.
        room->participantVolume = c.room;
        TestCapture capture(room);
        capture.ApplySettings(capture.settings);
        capture.SetCaptureVolume(c.capture);
        capture.SetPlaybackVolume(c.playback);
        EXPECT_FLOAT_EQ(capture.CalculatePlaybackFilterVolume(), c.expected);
    }
}

} // namespace
} // namespace Halvoren::Test
