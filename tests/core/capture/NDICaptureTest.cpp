#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "NDITestDriverControl.h"
#include "SegmentTimes.h"
#include "capture/ndi/NDICapture.h"
#include "capture/ndi/NDISourceManager.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "video/TessalineTesting.h"

using namespace Halvoren;
using Halvoren::Stream::NDICapture;
namespace FourCC = Halvoren::NDIUtils::FourCC;

namespace {

// Keeps what the capture's local preview receives; can hold the video thread on a frame.
class NdiFrameSink : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::unique_lock lock(mutex);
        frames.push_back(frame);
        released.wait(lock, [this] { return !holding; });
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    RTC::VideoFrame At(size_t i)
    {
        std::lock_guard lock(mutex);
        return frames.at(i);
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    std::vector<RTC::VideoFrame> frames;
};

struct Rig {
    Rig()
    {
        control.Sources({{"Studio", "10.0.0.7:5961"}});
        control.setColour(63, 102, 240, 255, 0, 0);
        control.failReceivers(false);
        manager = std::make_shared<NDISourceManager>(control.driver);
        listenerId = manager->AddSourcesListener(listener);
        Halvoren::Test::WaitFor([&] { return manager->GetSourceWithName("Studio").has_value(); });
    }
    ~Rig() { manager->RemoveSourcesListener(listenerId); }

    struct Listener : NDISourceListenerInterface {
        void OnSourcesUpdated(const std::vector<NDISource>&) override {}
    };
    Halvoren::Test::NDITestDriverControl control;
    std::shared_ptr<NDISourceManager> manager;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    uint64_t listenerId = 0;
};

NDIStreamSettings Settings(const std::string& name, StreamPixelFormat format, double rate, bool gpu)
{
    NDIStreamSettings settings;
    settings.sourceName = name;
    settings.video.resolution = k720p;
    settings.video.frameRate = rate;
    settings.video.pixelFormat = format;
    settings.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    settings.video.enableTessaline = gpu;
    return settings;
}

} // namespace

// A start counts only when the source is found and its receiver made; otherwise nothing runs.
TEST(NDICapture, InitReportsWhetherItRuns)
{
    Rig rig;
    struct Case {
        const char* name;
        bool withManager;
        bool receiversFail;
        bool started;
    };
    const std::vector<Case> cases = {
        {"Studio", true, false, true},
        {"studio", true, false, false},
        {"Elsewhere", true, false, false},
        {"Studio", false, false, false},
        {"Studio", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.withManager ? "" : ", no manager") + (c.receiversFail ? ", no receiver" : ""));
        rig.control.failReceivers(c.receiversFail);
        const auto before = rig.control.Count();
        NDICapture capture;
        if (c.withManager) {
            capture.SetSourceManager(rig.manager);
        }
        EXPECT_EQ(capture.Init(Settings(c.name, kStreamPixelFormat8Bit420, 30, false)), c.started);
        EXPECT_EQ(capture.IsCapturing(), c.started);
        if (!c.started) {
            EXPECT_EQ(rig.control.Count().lentVideo, before.lentVideo) << "nothing pulls without a receiver";
        }
        capture.ShutDownCapture();
        EXPECT_FALSE(capture.IsCapturing());
    }
    rig.control.failReceivers(false);
}

// Every FourCC a source sends reaches the preview in the stream's format with its colour, on the
// GPU converter, on the processor, and on the processor when the converter fails.
TEST(NDICapture, EveryFourCCOnBothPaths)
{
    Rig rig;
    struct Path {
        const char* name;
        bool gpu;
        bool gpuFails;
    };
    const std::vector<Path> paths = {{"GPU", true, false}, {"CPU", false, false}, {"GPU failing", true, true}};
    const std::vector<uint32_t> codes = {FourCC::kUYVY, FourCC::kUYVA, FourCC::kBGRA, FourCC::kBGRX,
                                         FourCC::kRGBA, FourCC::kRGBX, FourCC::kI420, FourCC::kYV12,
                                         FourCC::kNV12, FourCC::kP216, FourCC::kPA16};
    for (const auto& path : paths) {
        for (uint32_t code : codes) {
            SCOPED_TRACE(std::string(path.name) + " " + std::string(reinterpret_cast<const char*>(&code), 4));
            std::unique_ptr<Tessaline::Testing::ScopedFailure> failure;
            if (path.gpuFails)
                failure = std::make_unique<Tessaline::Testing::ScopedFailure>(Tessaline::kSuccess,
                                                                               Tessaline::kErrorConversionFailed);
            // Padded lines: a frame read as if packed would shear.
            const bool planar = code == FourCC::kI420 || code == FourCC::kYV12 || code == FourCC::kNV12;
            rig.control.setVideo("Studio", code, 1280, 720, planar ? 1344 : (code == FourCC::kUYVY || code == FourCC::kUYVA || code == FourCC::kP216 || code == FourCC::kPA16 ? 2624 : 5184), 30, 1, true);
            const bool tenBit = code == FourCC::kP216 || code == FourCC::kPA16;
            NDICapture capture;
            capture.SetSourceManager(rig.manager);
            NdiFrameSink sink;
            capture.AddRenderSink(&sink);
            ASSERT_TRUE(capture.Init(Settings("Studio", tenBit ? kStreamPixelFormat10Bit422 : kStreamPixelFormat8Bit422,
                                              30, path.gpu)));
            ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= 2; }));
            capture.ShutDownCapture();
            capture.RemoveSink(&sink);
            const auto frame = sink.At(1);
            const auto buffer = frame.video_frame_buffer();
            ASSERT_TRUE(buffer);
            EXPECT_EQ(buffer->width(), 1280);
            EXPECT_EQ(buffer->height(), 720);
            if (tenBit) {
                ASSERT_EQ(buffer->type(), RTC::VideoFrameBuffer::Type::kI210);
                const auto* planes = static_cast<const RTC::PlanarYuv16BBuffer*>(buffer.get());
                EXPECT_NEAR(planes->DataY()[planes->StrideY() * 700 + 1270], 63 << 2, 4);
                EXPECT_NEAR(planes->DataV()[planes->StrideV() * 700 + 630], 240 << 2, 4);
            } else {
                ASSERT_EQ(buffer->type(), RTC::VideoFrameBuffer::Type::kI422);
                const auto* planes = static_cast<const RTC::PlanarYuv8Buffer*>(buffer.get());
                EXPECT_NEAR(planes->DataY()[planes->StrideY() * 700 + 1270], 63, 3);
                EXPECT_NEAR(planes->DataU()[planes->StrideU() * 700 + 630], 102, 3);
                EXPECT_NEAR(planes->DataV()[planes->StrideV() * 700 + 630], 240, 3);
            }
            if (path.gpuFails) {
                EXPECT_GT(failure->ConversionCalls(), 0) << "the GPU was tried first";
            }
        }
    }
    const auto counts = rig.control.Count();
    EXPECT_EQ(counts.outstanding, 0);
    EXPECT_EQ(counts.badReturns, 0);
}

// Timestamps step by the nominal interval of the rate in use, and audio is asked for in blocks of one
// frame's samples; a rate of 0 follows the source's.
TEST(NDICapture, PacingAndTimestamps)
{
    Rig rig;
    struct Case {
        double settingsRate;
        int sourceN, sourceD;
        int64_t step;
        int64_t audioSamples;
    };
    const std::vector<Case> cases = {
        {30, 60000, 1001, 33333, 1600},
        {0, 25, 1, 40000, 1920},
        {0, 0, 0, 0, 0}, // a source without a rate: frames flow, no pacing, no audio
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.settingsRate) + " fps, source " + std::to_string(c.sourceN) + "/" +
                     std::to_string(c.sourceD));
        rig.control.setVideo("Studio", FourCC::kUYVY, 64, 36, 0, c.sourceN, c.sourceD, true);
        const auto before = rig.control.Count();
        NDICapture capture;
        capture.SetSourceManager(rig.manager);
        NdiFrameSink sink;
        capture.AddRenderSink(&sink);
        ASSERT_TRUE(capture.Init(Settings("Studio", kStreamPixelFormat8Bit420, c.settingsRate, false)));
        // The converting thread takes frames from a queue of three that drops its oldest: when a busy
        // machine keeps that thread waiting, frames are lost between two it converts. So the capture
        // runs until two frames in a row have arrived.
        const auto step = [&](size_t i) { return sink.At(i).timestamp_us() - sink.At(i - 1).timestamp_us(); };
        const auto adjacentPair = [&] {
            for (size_t i = 1; i < sink.Count(); ++i)
                if (step(i) == c.step)
                    return true;
            return false;
        };
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= 4 && (c.step == 0 || adjacentPair()); }));
        capture.ShutDownCapture();
        capture.RemoveSink(&sink);
        if (c.step > 0) {
            // Every frame is a whole number of nominal intervals after the one before, never the
            // time the loop took.
            for (size_t i = 1; i < sink.Count(); ++i) {
                EXPECT_GT(step(i), 0) << i;
                EXPECT_EQ(step(i) % c.step, 0) << i << ": " << step(i);
            }
            EXPECT_EQ(rig.control.Count().lastAudioSamples, c.audioSamples);
        } else {
            EXPECT_EQ(rig.control.Count().lentAudio, before.lentAudio);
        }
    }
}

TEST(NDICapture, MetadataObserverHearsChangesOnce)
{
    Rig rig;
    rig.control.setVideo("Studio", FourCC::kRGBA, 64, 36, 0, 30, 1, true);
    NDICapture capture;
    capture.SetSourceManager(rig.manager);
    std::mutex mutex;
    std::vector<NDIMetadata> heard;
    capture.StartMetadataNotifier([&](NDIMetadata metadata) {
        std::lock_guard lock(mutex);
        heard.push_back(metadata);
    });
    auto count = [&] {
        std::lock_guard lock(mutex);
        return heard.size();
    };
    // Frames are reported before they reach the preview, so once it has six, six were reported; the
    // driver's count of frames lent would run ahead of the converting thread on a busy machine.
    NdiFrameSink sink;
    capture.AddRenderSink(&sink);
    ASSERT_TRUE(capture.Init(Settings("Studio", kStreamPixelFormat8Bit420, 30, false)));
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() > 5; }));
    EXPECT_EQ(count(), 1u);
    rig.control.setVideo("Studio", FourCC::kUYVY, 128, 72, 0, 30, 1, true);
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return count() == 2; }));
    capture.ShutDownCapture();
    capture.RemoveSink(&sink);
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard[0].width, 64);
    EXPECT_EQ(heard[0].pixelFormat, kNDIPixelFormat8Bit444);
    EXPECT_EQ(heard[0].colorCharacteristics.videoRange, VideoRange::Full) << "RGB sources are full range";
    EXPECT_EQ(heard[1].width, 128);
    EXPECT_EQ(heard[1].pixelFormat, kNDIPixelFormat8Bit422);
    EXPECT_EQ(heard[1].colorCharacteristics.videoRange, VideoRange::Limited);
    EXPECT_DOUBLE_EQ(heard[1].frameRate, 30.0);
}

// A preview that holds the video thread makes the full queue discard frames: each one still goes
// back to the driver, once.
// A frame's audio is rarely a whole number of milliseconds while the frames' times step by the
// truncated interval, so the sound sent must take its time from the frames it came with, not count on
// from the first one. At 100.106 fps each frame brings 479 samples (9979 us) and is stamped 9989 us
// after the one before: sound counted on from the first frame falls 10 us a frame behind (4 ms in
// 4.4 s, before the counts happen to meet again after 480 frames). Each 10 ms segment must carry the
// frame time of its first sample, to within the whole milliseconds the times are given in.
TEST(NDICapture, AudioSegmentsKeepToTheFramesTimes)
{
    Rig rig;
    rig.control.setVideo("Studio", FourCC::kUYVY, 64, 36, 0, 30, 1, true);
    NDICapture capture;
    capture.SetSourceManager(rig.manager);
    Halvoren::Test::SegmentTimes segments;
    capture.AddBroadcastSink(&segments);
    ASSERT_TRUE(capture.Init(Settings("Studio", kStreamPixelFormat8Bit420, 100.106, false)));
    constexpr size_t kSegments = 440;
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return segments.Times().size() >= kSegments; }, 60000));
    capture.ShutDownCapture();
    capture.RemoveSink(&segments);
    constexpr int64_t kFrameSamples = 479;
    constexpr int64_t kFrameUs = 9989;
    ASSERT_EQ(rig.control.Count().lastAudioSamples, kFrameSamples);
    Halvoren::Test::SegmentTimes::ExpectTheBlocksTimes(segments.Times(), kSegments, kFrameSamples, kFrameUs);
}

TEST(NDICapture, EveryDriverFrameIsReturnedOnce)
{
    Rig rig;
    rig.control.setVideo("Studio", FourCC::kUYVY, 64, 36, 0, 120, 1, true);
    const auto before = rig.control.Count();
    {
        NDICapture capture;
        capture.SetSourceManager(rig.manager);
        NdiFrameSink sink;
        sink.holding = true;
        capture.AddRenderSink(&sink);
        ASSERT_TRUE(capture.Init(Settings("Studio", kStreamPixelFormat8Bit420, 120, false)));
        // Three queued, one held: every further frame makes the queue drop one.
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return rig.control.Count().lentVideo - before.lentVideo > 12; }));
        sink.Release();
        capture.ShutDownCapture();
        capture.RemoveSink(&sink);
    }
    const auto after = rig.control.Count();
    EXPECT_GT(after.lentVideo - before.lentVideo, 12);
    EXPECT_EQ(after.lentVideo - before.lentVideo, after.returnedVideo - before.returnedVideo);
    EXPECT_EQ(after.lentAudio - before.lentAudio, after.returnedAudio - before.returnedAudio);
    EXPECT_EQ(after.badReturns, 0);
    EXPECT_EQ(after.outstanding, 0);
}
