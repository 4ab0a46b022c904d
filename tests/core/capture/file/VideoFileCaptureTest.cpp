#include <gtest/gtest.h>

#include "MediaClips.h"
#include "capture/file/MediaPacketQueue.h"
#include "capture/file/VideoFileCapture.h"
#include "capture/file/VideoFileMetadata.h"
#include "core/room/RoomTestSupport.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/video/VideoFrame.h"
#include "support/WaitFor.h"
#include "video/VideoFrameTransformer.h"

#include <future>
#include <thread>
#include <random>

using namespace Halvoren;
using Halvoren::Stream::VideoFileCapture;
namespace TS = Halvoren::Test;

namespace {

constexpr int kLongWaitMs = 60000;

// The capture with what it hands to its base recorded: every picture and every block of audio.
class RecordingCapture : public VideoFileCapture {
public:
    struct AudioCall {
        int sampleRate;
        int channels;
        std::string channelMap;
        int samples;
    };

    void BroadcastVideoFrame(const RTC::VideoFrame& frame, bool force) override
    {
        {
            std::lock_guard lock(mutex);
            ++frames;
            lastWidth = frame.video_frame_buffer() ? frame.video_frame_buffer()->width() : 0;
        }
        VideoFileCapture::BroadcastVideoFrame(frame, force);
    }
    void BroadcastAudio(const std::vector<uint8_t*>& planes, int sampleFormat, int sampleRate,
                        const AVChannelLayout* layout, const std::string& channelMap, int samples, int64_t timestampMs,
                        bool force) override
    {
        {
            std::lock_guard lock(mutex);
            audio.push_back({sampleRate, layout->nb_channels, channelMap, samples});
        }
        VideoFileCapture::BroadcastAudio(planes, sampleFormat, sampleRate, layout, channelMap, samples, timestampMs,
                                         force);
    }
    int Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    std::vector<AudioCall> Audio()
    {
        std::lock_guard lock(mutex);
        return audio;
    }
    int64_t Position()
    {
        int64_t duration = -1;
        int64_t position = -1;
        GetDurationAndPosition(duration, position);
        return position;
    }

    std::mutex mutex;
    int frames = 0;
    int lastWidth = 0;
    std::vector<AudioCall> audio;
};

// Blocks of all-zero audio reaching the published track.
class SilenceSink : public RTC::AudioTrackSinkInterface {
public:
    void OnData(const void* data, int bits, int, size_t channels, size_t frames) override
    {
        if (bits != 16)
            return;
        const auto* samples = static_cast<const int16_t*>(data);
        const bool zero = std::all_of(samples, samples + channels * frames, [](int16_t s) { return s == 0; });
        silent += zero;
    }
    std::atomic<int> silent = 0;
};

FileStreamSettings SettingsFor(const std::string& clip)
{
    FileStreamSettings settings;
    settings.parameters.location = FileLocation{TS::MediaClipPath(clip), {}};
    settings.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
    return settings;
}

std::shared_ptr<RecordingCapture> Start(const std::string& clip, bool previews = false,
                                        std::shared_ptr<FFmpegVideoFile> opened = nullptr)
{
    VideoFrameTransformer::CreateThreadPool();
    auto capture = std::make_shared<RecordingCapture>();
    if (!capture->Init(SettingsFor(clip), StreamType::File, std::move(opened), previews))
        return nullptr;
    return capture;
}

// Shuts down on another thread: a hang fails instead of blocking the run.
void ShutDownWithin(VideoFileCapture& capture, int seconds = 30)
{
    auto done = std::async(std::launch::async, [&] { capture.ShutDownCapture(); });
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "the capture's shutdown hangs";
        std::abort();
    }
}

} // namespace

TEST(VideoFileCaptureTest, InitRefusesMissingMediaAndASecondStart)
{
    auto missing = std::make_shared<RecordingCapture>();
    FileStreamSettings settings;
    settings.parameters.location = FileLocation{"/nonexistent/clip.mp4", {}};
    EXPECT_FALSE(missing->Init(settings, StreamType::File, nullptr, false));
    EXPECT_FALSE(missing->IsCapturing());
    ShutDownWithin(*missing);

    auto capture = Start("h264_aac.mp4");
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->IsCapturing());
    EXPECT_EQ(capture->GetCaptureType(), StreamType::File);
    EXPECT_EQ(capture->GetBasicStreamSettings().type, StreamType::File);
    // A second start would replace running threads: refused, and the first keeps playing.
    EXPECT_FALSE(capture->Init(SettingsFor("video_only.mp4"), StreamType::File, nullptr, false));
    EXPECT_TRUE(capture->IsCapturing());
    const int frames = capture->Frames();
    EXPECT_TRUE(TS::WaitFor([&] { return capture->Frames() > frames + 5; }, kLongWaitMs));
    ShutDownWithin(*capture);
    EXPECT_FALSE(capture->IsCapturing());
}

// Audio leaves in 10 ms chunks of the file's rate; 7.1 is reordered for the stream, 5.1 is not.
TEST(VideoFileCaptureTest, AudioChunksAndChannelMaps)
{
    struct Case {
        const char* clip;
        int rate;
        int channels;
        const char* map;
        StreamAudioChannelLayout layout;
        StreamAudioSampleRate streamRate;
    };
    const Case cases[] = {
        {"h264_aac.mp4", 44100, 2, "", StreamAudioChannelLayoutStereo, StreamAudioSampleRate44100},
        {"surround51_96k.mkv", 96000, 6, "", StreamAudioChannelLayout5_1, StreamAudioSampleRate48000},
        {"surround71.mkv", 48000, 8, "0|1|2|3|6|7|4|5", StreamAudioChannelLayout7_1, StreamAudioSampleRate48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        auto capture = Start(c.clip);
        ASSERT_TRUE(capture);
        EXPECT_TRUE(capture->HasAudio());
        EXPECT_EQ(capture->GetAudioChannelLayout(), c.layout);
        EXPECT_EQ(capture->GetAudioSampleRate(), c.streamRate);
        ASSERT_TRUE(TS::WaitFor([&] { return capture->Audio().size() >= 30; }, kLongWaitMs));
        for (const auto& call : capture->Audio()) {
            EXPECT_EQ(call.sampleRate, c.rate);
            EXPECT_EQ(call.samples, c.rate / 100);
            EXPECT_EQ(call.channels, c.channels);
            EXPECT_EQ(call.channelMap, c.map);
        }
        ShutDownWithin(*capture);
    }
}

// Paused, the still picture keeps going out at the tick rate, the audio gives way to 10 ms of silence
// at a time, and playing again brings the sound back.
TEST(VideoFileCaptureTest, PauseRepeatsThePictureWithSilence)
{
    auto capture = Start("h264_aac.mp4");
    ASSERT_TRUE(capture);
    SilenceSink sink;
    capture->AddBroadcastSink(&sink);
    // A picture must have been shown before the pause: a slow machine can bring ten audio blocks first.
    ASSERT_TRUE(TS::WaitFor([&] { return capture->Audio().size() >= 10 && capture->Frames() > 0; }, kLongWaitMs));
    capture->SetEnabled(false);
    EXPECT_TRUE(capture->IsPaused());
    EXPECT_FALSE(capture->IsPlaying());
    // Let a block that was on its way arrive.
    ASSERT_TRUE(TS::WaitFor([&] { return sink.silent >= 5; }, kLongWaitMs));
    const size_t audioWhilePaused = capture->Audio().size();
    const int frames = capture->Frames();
    const int silent = sink.silent;
    EXPECT_TRUE(TS::WaitFor([&] { return capture->Frames() >= frames + 10 && sink.silent >= silent + 20; }, kLongWaitMs))
        << "frames " << frames << " -> " << capture->Frames() << ", silent blocks " << silent << " -> " << sink.silent;
    EXPECT_EQ(capture->Audio().size(), audioWhilePaused);
    capture->SetEnabled(true);
    EXPECT_TRUE(TS::WaitFor([&] { return capture->Audio().size() > audioWhilePaused + 10; }, kLongWaitMs));
    capture->RemoveSink(&sink);
    ShutDownWithin(*capture);
}

// Seek positions: absolute, relative to the shown picture (one frame more when going back), and
// never before the start.
TEST(VideoFileCaptureTest, SeekArithmetic)
{
    auto capture = Start("video_only.mp4");
    ASSERT_TRUE(capture);
    ASSERT_TRUE(TS::WaitFor([&] { return capture->Frames() > 3; }, kLongWaitMs));
    capture->Pause();
    struct Case {
        int64_t position;
        bool relative;
        int64_t shown; // the picture at or after the request (25 frame/s)
    };
    const Case cases[] = {
        {2000, false, 2000},
        {-1, true, 1960},   // 2000 - 1 - 40 = 1959
        {500, true, 2480},  // from the shown picture: 1960 + 500
        {-5000, false, 0},
        {1000, true, 1000},
    };
    int64_t expected = 0;
    for (const auto& c : cases) {
        capture->Seek(c.position, c.relative);
        expected = c.shown;
        SCOPED_TRACE(std::to_string(c.position) + (c.relative ? " relative" : ""));
        EXPECT_TRUE(TS::WaitFor([&] { return capture->Position() == expected; }, kLongWaitMs))
            << "position " << capture->Position();
        // A seek while paused shows the new picture and rests.
        EXPECT_FALSE(capture->IsPlaying());
    }
    ShutDownWithin(*capture);
}

// A frame step goes one picture on from where playback stands, whether or not the user seeked before
// and whether the media came round again (MPEG-TS starts its clock at 1.4 s), never back to the start.
TEST(VideoFileCaptureTest, AFrameStepGoesOnFromThePictureShown)
{
    for (const char* clip : {"video_only.mp4", "loop.ts", "one_key_frame.mp4"}) {
        for (const bool looped : {false, true}) {
            if (looped && std::string(clip) == "one_key_frame.mp4")
                continue;
            SCOPED_TRACE(std::string(clip) + (looped ? " after a loop" : " as it first plays"));
            auto capture = Start(clip);
            ASSERT_TRUE(capture);
            if (looped) {
                ASSERT_TRUE(TS::WaitFor([&] { return capture->Position() >= 1500; }, kLongWaitMs));
                ASSERT_TRUE(TS::WaitFor([&] { return capture->Position() < 500; }, kLongWaitMs)) << "never looped";
            }
            ASSERT_TRUE(TS::WaitFor([&] { return capture->Position() >= 600; }, kLongWaitMs))
                << "position " << capture->Position();
            capture->Pause();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const int64_t paused = capture->Position();
            capture->Seek(1, true);
            EXPECT_TRUE(TS::WaitFor([&] { return capture->Position() > paused; }, kLongWaitMs))
                << "from " << paused << " to " << capture->Position();
            EXPECT_LE(capture->Position(), paused + 100) << "from " << paused;
            ShutDownWithin(*capture);
        }
    }
}

// At the end the capture rewinds: with loop on it plays again from the start, with loop off it
// rests stopped at 0; Stop rewinds and Play plays from there. MPEG-TS starts its clock at 1.4 s.
TEST(VideoFileCaptureTest, StopAndLoopRewind)
{
    for (const char* clip : {"loop.ts", "loop.mp4"}) {
        SCOPED_TRACE(clip);
        auto capture = Start(clip);
        ASSERT_TRUE(capture);
        EXPECT_TRUE(capture->IsOnLoop());
        // Every picture is shown before the media starts again (a frame-threaded decoder holds the
        // last ones until it is drained).
        ASSERT_TRUE(TS::WaitFor([&] { return capture->Position() >= 1920; }, kLongWaitMs));
        ASSERT_TRUE(TS::WaitFor([&] { return capture->Position() < 500; }, kLongWaitMs)) << "never looped";
        ASSERT_TRUE(TS::WaitFor([&] { return capture->Position() > 300 && capture->IsPlaying(); }, kLongWaitMs));

        capture->Stop();
        EXPECT_TRUE(capture->IsStopped());
        EXPECT_TRUE(TS::WaitFor([&] { return capture->Position() == 0; }, kLongWaitMs));
        capture->Play();
        EXPECT_TRUE(TS::WaitFor([&] { return capture->Position() > 300; }, kLongWaitMs));

        capture->SetLoop(false);
        EXPECT_TRUE(TS::WaitFor([&] { return capture->IsStopped(); }, kLongWaitMs));
        EXPECT_TRUE(TS::WaitFor([&] { return capture->Position() == 0; }, kLongWaitMs));
        ShutDownWithin(*capture);
    }
}

TEST(VideoFileCaptureTest, PreviewsAndTheMetadataFile)
{
    auto metadataFile = std::shared_ptr<FFmpegVideoFile>();
    VideoFileMetadata::SetCachedFileReceiver([&](const auto& file) { metadataFile = file; });
    ASSERT_TRUE(VideoFileMetadata::Read(FileLocation{TS::MediaClipPath("long600.mp4"), {}}, true, std::nullopt));
    VideoFileMetadata::SetCachedFileReceiver(nullptr);
    ASSERT_TRUE(metadataFile);

    struct Case {
        const char* name;
        bool hardware;
        bool previews;
        bool reused;
    };
    const Case cases[] = {
        {"same choices", false, false, true},
        {"hardware asked for", true, false, false},
        {"previews asked for", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrameTransformer::CreateThreadPool();
        auto capture = std::make_shared<RecordingCapture>();
        auto settings = SettingsFor("long600.mp4");
        settings.parameters.useHardwareAcceleration = c.hardware;
        settings.parameters.fastSeek = true;
        ASSERT_TRUE(capture->Init(settings, StreamType::File, metadataFile, c.previews));
        EXPECT_EQ(capture->GetFile() == metadataFile, c.reused);
        EXPECT_TRUE(capture->GetFile()->IsFastSeekEnabled());
        if (c.previews) {
            std::shared_ptr<VideoFrameBuffer> preview;
            EXPECT_TRUE(TS::WaitFor([&] { return (preview = capture->GetPreviewForPosition(300000)) != nullptr; },
                                    kLongWaitMs));
            if (preview) {
                EXPECT_EQ(preview->width, 150);
                EXPECT_EQ(preview->height, 100);
            }
        } else {
            EXPECT_FALSE(capture->GetPreviewForPosition(300000));
        }
        ShutDownWithin(*capture);
    }
}

// A URL's metadata read keeps the opened medium for the room; the capture the room starts next for
// that URL takes it over instead of opening it again.
TEST(VideoFileCaptureTest, MetadataReadHandsItsMediumToTheRoomsNextCapture)
{
    VideoFrameTransformer::CreateThreadPool();
    const auto manager = VideoRoom::Instance()->GetOutgoingStreamManager();
    const std::string path = TS::MediaClipPath("h264_aac.mp4");
    TS::DebugLog log;
    ASSERT_TRUE(VideoFileMetadata::Read(FileLocation{path, {}}, true, std::nullopt));
    FileStreamSettings settings = SettingsFor("h264_aac.mp4");
    settings.parameters.locationKind = 1;
    const std::string id = "0a0a0a0a-0000-4000-8000-00000000000a|me";
    ASSERT_TRUE(manager->StartCapture(id, settings, false));
    std::shared_ptr<VideoFileCapture> capture;
    ASSERT_TRUE(TS::WaitFor([&] {
        const auto stream = manager->GetStream(id);
        capture = stream ? std::dynamic_pointer_cast<VideoFileCapture>(stream->capture) : nullptr;
        return capture && capture->IsCapturing();
    }, kLongWaitMs));
    EXPECT_EQ(capture->GetCaptureType(), StreamType::URL);
    EXPECT_EQ(log.CountOf("Opening video file at " + path), 1u);
    manager->EndCapture(id, true);
}

// Seeks, pauses, plays and stops as fast as they come, then a shutdown: it ends, and the playback
// keeps its state consistent throughout (the sanitizer build checks the threads).
TEST(VideoFileCaptureTest, RapidControlThenShutdown)
{
    for (const char* clip : {"h264_aac.mp4", "start.ts", "video_only.mp4"}) {
        SCOPED_TRACE(clip);
        auto capture = Start(clip);
        ASSERT_TRUE(capture);
        std::mt19937 random(7);
        for (int i = 0; i < 400; ++i) {
            switch (random() % 6) {
            case 0:
                capture->Seek(int64_t(random() % 9000), false);
                break;
            case 1:
                capture->Seek(int64_t(random() % 4000) - 2000, true);
                break;
            case 2:
                capture->Pause();
                break;
            case 3:
                capture->Play();
                break;
            case 4:
                capture->Stop();
                break;
            default:
                capture->SetLoop(random() % 2);
                break;
            }
            if (i % 50 == 0)
                std::this_thread::yield();
        }
        capture->Play();
        capture->Seek(1000, false);
        EXPECT_TRUE(TS::WaitFor([&] { return capture->Position() >= 1000 && capture->IsPlaying(); }, kLongWaitMs));
        ShutDownWithin(*capture);
    }
}

// A full queue holds its reader until there is room; when the decoder ends, or playback stops, or a
// seek comes while the reader waits, the reader gets its packet back (freed) instead of waiting for ever.
TEST(MediaPacketQueueTest, FullQueueLetsItsReaderGo)
{
    enum class Release { ConsumerEnds, Stops, Seeks };
    for (const Release release : {Release::ConsumerEnds, Release::Stops, Release::Seeks}) {
        SCOPED_TRACE(int(release));
        Stream::MediaPacketQueue queue;
        std::atomic<bool> running = true;
        std::atomic<bool> seeking = false;
        for (size_t i = 0; i < Stream::MediaPacketQueue::kCapacity; ++i)
            ASSERT_TRUE(queue.Append(av_packet_alloc(), running, seeking));
        auto reader = std::async(std::launch::async, [&] { return queue.Append(av_packet_alloc(), running, seeking); });
        ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "a full queue let its reader through";
        if (release == Release::ConsumerEnds) {
            queue.CloseConsumer();
        } else {
            std::lock_guard lock(queue.mutex);
            if (release == Release::Stops)
                running = false;
            else
                seeking = true;
            queue.notFull.notify_all();
        }
        const bool released = reader.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!released) { // let it go, so that the failure is told instead of hanging the test
            std::lock_guard lock(queue.mutex);
            running = false;
            queue.notFull.notify_all();
        }
        ASSERT_TRUE(released) << "the reader waits for ever";
        EXPECT_FALSE(reader.get());
        std::lock_guard lock(queue.mutex);
        EXPECT_EQ(queue.packets.size(), release == Release::ConsumerEnds ? 0u : Stream::MediaPacketQueue::kCapacity);
    }
}
