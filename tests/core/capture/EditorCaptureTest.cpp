/*
 * Runs OVLCapture against a plug-in process that is driven by text commands, and checks what comes
 * out at its sinks, its metadata observer and the log. A typical test announces a source through
 * Rig, gives the capture the manager that lists it, attaches a sink, calls Init and only then has
 * the plug-in publish video or audio. Delivery is asynchronous, so tests wait for a count or a log
 * line before they judge a result, and shut the capture down before they read the collected
 * frames. The control record and the choice of the newest frame are tested through static
 * functions, without a process.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "support/FrameSink.h"

#include <gtest/gtest.h>

#include "EditorTestIds.h"
#include "SegmentTimes.h"
#include "capture/editor/OVLCapture.h"
#include "capture/editor/OVLSourceManager.h"
#include "log/Logger.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "support/EditorPluginProcess.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "video/VideoFrameTransformer.h"

using namespace Halvoren;
using Halvoren::Stream::OVLCapture;
using Halvoren::Test::EditorPluginProcess;
using Halvoren::Test::EditorTestSource;

namespace {

// Turns bytes 16 to 63 of the record into 96 hex digits, so that one string comparison covers the
// whole stretch and a failure shows where the bytes differ. It also catches bytes that the test
// never sets by name. The record must be at least 64 bytes long.
std::string Hex(const TessalineSync::StreamControlParams& params)
{
    std::string text;
    // Two hex digits and the terminator that snprintf writes.
    char byte[3];
    const auto* bytes = reinterpret_cast<const unsigned char*>(&params);
    for (size_t i = 16; i < 64; ++i) { // past the header and its wall-clock stamp
        std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
        text += byte;
    }
    return text;
}

using Halvoren::Test::FrameSink;

// Keeps the loudest absolute sample heard so far on each of the first two channels. The lock lets
// a test poll Peaks while audio is still arriving.
class AudioSink : public RTC::AudioTrackSinkInterface {
public:
    void OnData(const void* data, int bits, int, size_t channels, size_t frames) override
    {
        // The loop below reads samples as int16_t and looks at two channels per frame; with mono,
        // the second index would pass the end of the block on the last frame.
        if (bits != 16 || channels < 2)
            return;
        std::lock_guard lock(mutex);
        const auto* samples = static_cast<const int16_t*>(data);
        for (size_t i = 0; i < frames; ++i) {
            // Samples are interleaved, so in stereo frame 3 sits at indexes 6 and 7. Widening to
            // int before abs matters for -32768, whose magnitude doesn't fit in 16 bits.
            peak[0] = std::max(peak[0], std::abs(int(samples[i * channels])));
            peak[1] = std::max(peak[1], std::abs(int(samples[i * channels + 1])));
        }
    }
    std::array<int, 2> Peaks()
    {
        std::lock_guard lock(mutex);
        return peak;
    }
    std::mutex mutex;
    std::array<int, 2> peak{};
};

// A plug-in process publishing one source, and a manager that knows it.
struct Rig {
    // Opens the metadata, video and audio channels only. The test that needs the control record
    // opens that channel itself, after Init.
    explicit Rig(const char* stem)
        : source(stem)
        , manager(std::make_shared<OVLSourceManager>(
              std::vector<OVLSourceInfo>{{source.id, kOVLSourceTest, "Editor", {}}}))
    {
        VideoFrameTransformer::CreateThreadPool();
        for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
            plugin.Send("open " + source.id + " " + channel);
    }
    // Publishes the stream metadata and lets the manager list it.
    bool Announce(const std::string& fields)
    {
        // The stamp grows with each call, starting at 1, so a repeated announcement is distinct
        // from the last one. In the field list, the two digits after the frame rate are "1 0" in
        // the video-only tests, "0 1" in the audio-only tests and "1 1" where both are sent.
        if (plugin.Send("metadata " + std::to_string(++metadataStamp) + " " + fields) != "ok")
            return false;
        // The manager has to refresh its list before the lookup, because Init refuses an ID that
        // it can't find there.
        manager->UpdateSources();
        return manager->GetSourceWithID(source.id).has_value();
    }
    // Gives a common starting point in 1080p, BT.709 and stereo; tests change single fields
    // afterwards. The video resolution set here is separate from settings.resolution, which stays
    // at its default.
    OVLStreamSettings Settings(StreamPixelFormat format, double rate, bool frameSync) const
    {
        OVLStreamSettings settings;
        settings.sourceID = source.id;
        settings.video.resolution = k1080p;
        settings.video.frameRate = rate;
        settings.video.pixelFormat = format;
        settings.video.colorCharacteristics = VideoColorCharacteristics::BT709();
        settings.audio.channelLayout = StreamAudioChannelLayoutStereo;
        settings.frameSync = frameSync;
        return settings;
    }

    // The order matters: members are initialised as declared, and the manager's initialiser reads
    // source.id. Destruction runs the other way, so the plug-in process object goes before the
    // source.
    EditorTestSource source;
    EditorPluginProcess plugin;
    std::shared_ptr<OVLSourceManager> manager;
    int64_t metadataStamp = 0;
};

} // namespace

// What the capture asks of the plug-in, by target format, transport and layout.
TEST(EditorCapture, ControlRecordBytes)
{
    struct Case {
        const char* name;
        StreamPixelFormat format;
        bool atSource;
        StreamAudioChannelLayout layout;
        const char* fourCC;
        int width, height, sampleRate, channels;
        std::array<uint8_t, 6> labels;
        uint8_t hasAudio;
    };
    // Without transport at source, size and sample rate stay 0 and the plug-in is asked for BGRA,
    // or RX30 for 10-bit. With it, the format moves close to the target (UYVY, V210, or RGB for
    // 4:4:4) and size and rate are filled in. Labels count up from 1 for stereo and 5.1 and stay 0
    // for mono. The 7.1 row expects audio on but a channel count of 0; only the row without a
    // layout turns audio off.
    const std::vector<Case> cases = {
        {"8-bit 4:2:0", kStreamPixelFormat8Bit420, false, StreamAudioChannelLayoutStereo, "BGRA", 0, 0, 0, 2, {1, 2}, 1},
        {"8-bit 4:2:2", kStreamPixelFormat8Bit422, false, StreamAudioChannelLayoutMono, "BGRA", 0, 0, 0, 1, {}, 1},
        {"8-bit 4:4:4", kStreamPixelFormat8Bit444, true, StreamAudioChannelLayoutStereo, "BGRA", 1920, 1080, 48000, 2,
         {1, 2}, 1},
        {"10-bit 4:2:2 at source", kStreamPixelFormat10Bit422, true, StreamAudioChannelLayout5_1, "V210", 1920, 1080,
         48000, 6, {1, 2, 3, 4, 5, 6}, 1},
        {"10-bit 4:2:0 at source", kStreamPixelFormat10Bit420, true, StreamAudioChannelLayoutStereo, "V210", 1920,
         1080, 48000, 2, {1, 2}, 1},
        {"10-bit 4:2:2", kStreamPixelFormat10Bit422, false, StreamAudioChannelLayoutStereo, "RX30", 0, 0, 0, 2, {1, 2}, 1},
        {"10-bit 4:4:4 at source", kStreamPixelFormat10Bit444, true, StreamAudioChannelLayoutStereo, "RX30", 1920,
         1080, 48000, 2, {1, 2}, 1},
        {"8-bit 4:2:0 at source", kStreamPixelFormat8Bit420, true, StreamAudioChannelLayoutStereo, "UYVY", 1920, 1080,
         48000, 2, {1, 2}, 1},
        {"7.1", kStreamPixelFormat8Bit420, false, StreamAudioChannelLayout7_1, "BGRA", 0, 0, 0, 0, {}, 1},
        {"no audio", kStreamPixelFormat8Bit420, false, StreamAudioChannelLayoutNone, "BGRA", 0, 0, 0, 0, {}, 0},
    };
    // The source is 3840x2160 while the settings ask for 1080p, so the expected 1920x1080 can only
    // come from the settings, not from the source.
    OVLMetadata source;
    source.video.width = 3840;
    source.video.height = 2160;
    source.audio.sampleRate = 48000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVLStreamSettings settings;
        settings.video.pixelFormat = c.format;
        settings.optimizeTransport = c.atSource;
        settings.resolution = k1080p;
        settings.video.colorCharacteristics = VideoColorCharacteristics::BT709();
        // Set after the BT.709 preset so that it isn't overwritten; fullRange must then be 1.
        settings.video.colorCharacteristics.videoRange = VideoRange::Full;
        const auto params = OVLCapture::MakeControlParams(settings, source, 25.0, c.layout);
        TessalineSync::StreamControlParams expected{};
        expected.hasVideo = 1;
        expected.height = c.height;
        expected.width = c.width;
        // Copies the four characters without the terminator, as the pixel format field is compared
        // byte for byte.
        std::memcpy(&expected.pixelFormat, c.fourCC, 4);
        expected.frameRate = 25.0f;
        expected.primaries = expected.transfer = expected.matrix = 1;
        expected.fullRange = 1;
        expected.hasAudio = c.hasAudio;
        expected.sampleRate = c.sampleRate;
        expected.channelCount = uint8_t(c.channels);
        std::memcpy(expected.channelLabels, c.labels.data(), 6);
        EXPECT_EQ(Hex(params), Hex(expected));
        // Hex skips the first 16 bytes, so the header fields are checked one by one. The stamp
        // changes with each run and only gets a lower bound; one kept in seconds would be about a
        // thousand times too small and fail.
        EXPECT_EQ(params.header.marker, 1);
        EXPECT_EQ(params.header.writing, 0);
        EXPECT_GT(params.header.stamp, 1700000000000) << "milliseconds since 1970";
    }
}

// Init answers whether the capture runs, and a running capture is not started twice.
TEST(EditorCapture, InitResults)
{
    Rig rig("OVL-Init");
    ASSERT_TRUE(rig.Announce("64 36 BGRA 25 1 1 48000 2 1 1 1 0"));
    {
        Halvoren::Test::LogTail log;
        OVLCapture capture;
        capture.SetSourceManager(rig.manager);
        auto settings = rig.Settings(kStreamPixelFormat8Bit420, 25, false);
        // The rest of the settings are valid, so the unknown ID alone must make Init fail.
        settings.sourceID = "OVL-Nowhere";
        EXPECT_FALSE(capture.Init(settings));
        EXPECT_TRUE(log.Contains("Invalid source ID: OVL-Nowhere"));
        EXPECT_FALSE(capture.IsCapturing());
    }
    {
        OVLCapture capture;
        // The source is announced and the settings are good; the only difference from the
        // successful start below is that no manager was set.
        EXPECT_FALSE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, false))) << "no manager";
    }
    {
        Halvoren::Test::LogTail log;
        OVLCapture capture;
        capture.SetSourceManager(rig.manager);
        ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, false)));
        EXPECT_TRUE(capture.IsCapturing());
        // Asks for another pixel format, so this isn't merely a repeat of the same request. It
        // must be refused while the first capture keeps running.
        EXPECT_FALSE(capture.Init(rig.Settings(kStreamPixelFormat8Bit422, 25, false)));
        EXPECT_TRUE(log.Contains("a second start is refused"));
        EXPECT_TRUE(capture.IsCapturing());
        capture.ShutDownCapture();
        // A second shutdown must be harmless, as callers may stop a capture that has already
        // stopped.
        capture.ShutDownCapture();
        EXPECT_FALSE(capture.IsCapturing());
    }
    // The plug-in is gone between listing and start.
    rig.source.Unlink();
    // The manager isn't refreshed after the unlink, so it still lists the source. Init therefore
    // gets past the ID check and has to fail at opening, which the other log text confirms.
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    Halvoren::Test::LogTail log;
    EXPECT_FALSE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, false)));
    EXPECT_TRUE(log.Contains("Failed to open source"));
}

// Frames the plug-in writes in the format the control record asks for reach the preview converted;
// timestamps step by the target interval; bottom-up frames arrive the right way up.
TEST(EditorCapture, FramesFollowTheControlRecord)
{
    struct Case {
        const char* name;
        StreamPixelFormat format;
        bool atSource;
        bool gpu;
        RTC::VideoFrameBuffer::Type type;
    };
    // Rows pair what the plug-in is asked to write with the buffer type that must reach the sink.
    // The 4:2:2 10-bit target runs on both the GPU and the processor, so both paths must agree on
    // the type.
    const std::vector<Case> cases = {
        {"BGRA to 4:2:0 on the processor", kStreamPixelFormat8Bit420, false, false, RTC::VideoFrameBuffer::Type::kI420},
        {"UYVY to 4:2:2 on the GPU", kStreamPixelFormat8Bit422, true, true, RTC::VideoFrameBuffer::Type::kI422},
        {"V210 to 4:2:2 10-bit on the GPU", kStreamPixelFormat10Bit422, true, true, RTC::VideoFrameBuffer::Type::kI210},
        {"V210 to 4:2:2 10-bit on the processor", kStreamPixelFormat10Bit422, true, false,
         RTC::VideoFrameBuffer::Type::kI210},
        {"RX30 to 4:4:4 10-bit on the processor", kStreamPixelFormat10Bit444, false, false,
         RTC::VideoFrameBuffer::Type::kI410},
        {"RX30 to 4:2:0 10-bit on the GPU", kStreamPixelFormat10Bit420, false, true, RTC::VideoFrameBuffer::Type::kI010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("OVL-Frames");
        ASSERT_TRUE(rig.Announce("1280 720 BGRA 25 1 0 48000 2 1 1 1 0"));
        OVLCapture capture;
        capture.SetSourceManager(rig.manager);
        FrameSink sink;
        // The sink is declared after the capture and so is destroyed first. It has to be detached
        // with RemoveSink before the scope ends, or the capture would hold a pointer to a dead
        // object.
        capture.AddRenderSink(&sink);
        auto settings = rig.Settings(c.format, 25, false);
        settings.optimizeTransport = c.atSource;
        // settings.resolution is the size that goes into the control record when transport is at
        // source, and settings.video.resolution belongs to the target. Both are 720p here, so the
        // frame size is the same whichever way the format is negotiated.
        settings.resolution = k720p;
        settings.video.resolution = k720p;
        settings.video.enableTessaline = c.gpu;
        ASSERT_TRUE(capture.Init(settings));
        ASSERT_EQ(rig.plugin.Send("open " + rig.source.id + " control 1024"), "ok");
        const std::string answer = rig.plugin.Send("follow 1 3");
        // The answer carries more than "ok", so only its first two characters are compared; the
        // full text is shown if a check fails.
        ASSERT_EQ(answer.substr(0, 2), "ok") << answer;
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= 3; }));
        capture.ShutDownCapture();
        capture.RemoveSink(&sink);
        const auto frames = sink.All();
        const auto buffer = frames.back().video_frame_buffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->type(), c.type) << answer;
        EXPECT_EQ(buffer->width(), 1280);
        EXPECT_EQ(buffer->height(), 720);
        // At 25 fps one interval is 1,000,000 / 25 = 40,000 us. The step must be exact, so stamps
        // have to come from the target rate and not from the moment a frame happened to arrive.
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].timestamp_us() - frames[i - 1].timestamp_us(), 40000);
    }

    // The sign of the height gives the row order. The picture is the same for both, so white must
    // be on top either way; a capture that ignored the sign would pass one pass of the loop and
    // fail the other.
    for (int height : {360, -360}) {
        SCOPED_TRACE(height);
        Rig rig("OVL-Flip");
        ASSERT_TRUE(rig.Announce("640 360 BGRA 25 1 0 48000 2 1 1 1 0"));
        OVLCapture capture;
        capture.SetSourceManager(rig.manager);
        FrameSink sink;
        capture.AddRenderSink(&sink);
        auto settings = rig.Settings(kStreamPixelFormat8Bit420, 25, false);
        settings.video.resolution = k480p;
        ASSERT_TRUE(capture.Init(settings));
        ASSERT_EQ(rig.plugin.Send("bars 1 640 " + std::to_string(height)), "ok");
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= 1; }));
        capture.ShutDownCapture();
        capture.RemoveSink(&sink);
        const auto buffer = sink.Last().video_frame_buffer();
        // The cast relies on the 8-bit 4:2:0 target chosen above. Rows are addressed by stride, as
        // it may be larger than the width. In limited range, white has luma 235 and black 16, and
        // the tolerance of 3 allows for rounding in conversion and scaling.
        const auto* planes = static_cast<const RTC::PlanarYuv8Buffer*>(buffer.get());
        EXPECT_NEAR(planes->DataY()[planes->StrideY() * 10 + 10], 235, 3) << "white on top";
        EXPECT_NEAR(planes->DataY()[planes->StrideY() * (buffer->height() - 10) + 10], 16, 3);
    }
}

// Frames the conversion cannot read are dropped and the capture goes on with the next.
TEST(EditorCapture, UnreadableFramesAreDroppedNotFatal)
{
    Rig rig("OVL-Bad");
    ASSERT_TRUE(rig.Announce("1280 720 V210 25 1 0 48000 2 1 1 1 0"));
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    FrameSink sink;
    capture.AddRenderSink(&sink);
    ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat10Bit422, 25, false)));
    Halvoren::Test::LogTail log;
    // A V210 row is made of 128-byte groups of 48 pixels. 1280 pixels take 27 groups, 3456 bytes,
    // while 3400 / 128 is about 26.6 and so can't be a whole row.
    ASSERT_EQ(rig.plugin.Send("video 1 V210 1280 720 3400 1"), "ok"); // rows not whole groups
    // Waiting for the log line comes first: without it, a count of 0 could just mean that the
    // frame hadn't been looked at yet.
    ASSERT_TRUE(Halvoren::Test::WaitForLogLines("rows not whole V210 groups", 1));
    EXPECT_EQ(sink.Count(), 0u);
    // The same frame with proper rows. Its arrival shows that the capture outlived the bad one.
    ASSERT_EQ(rig.plugin.Send("video 2 V210 1280 720 3456 1"), "ok");
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= 1; }));
    capture.ShutDownCapture();
    capture.RemoveSink(&sink);
}

// Planar segments keep their channels apart: the tone of channel 0 never leaks into channel 1.
TEST(EditorCapture, PlanarAudioKeepsItsChannels)
{
    Rig rig("OVL-Audio");
    ASSERT_TRUE(rig.Announce("64 36 BGRA 25 0 1 48000 2 1 1 1 0"));
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    AudioSink sink;
    capture.AddBroadcastSink(&sink);
    ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, false)));
    // 1000-frame segments: each 40 ms pass cuts 1920 frames across segment boundaries.
    for (int i = 0; i < 40 && sink.Peaks()[0] < 4000; ++i) {
        // The stamp counts from 1 and the last number is the position in the tone, 0, 1000, 2000
        // and so on, so that the wave runs on across segments. The loop stops once channel 0 is
        // loud enough, or after 40 segments, about 0.83 s of audio.
        ASSERT_EQ(rig.plugin.Send("tonep " + std::to_string(i + 1) + " 2 1000 48000 " + std::to_string(i * 1000)), "ok");
        // The condition is never true, so this is simply a pause of 20 ms, close to the 20.8 ms
        // that 1000 frames last at 48 kHz. Segments are thus sent at about the pace at which they
        // are used up.
        Halvoren::Test::WaitFor([] { return false; }, 20);
    }
    capture.ShutDownCapture();
    capture.RemoveSink(&sink);
    const auto peaks = sink.Peaks();
    EXPECT_GT(peaks[0], 4000);
    // If planar data were read as interleaved, samples of channel 0 would land in channel 1 and
    // lift its peak far above this limit.
    EXPECT_LT(peaks[1], 100) << "channel 1 carries only silence";
}

// The audio processing sends one source frame's samples each frame interval, silence once the
// plug-in's audio runs out: at 100.106 fps 479 samples (9979 us) stamped 9989 us apart. The 10 ms
// segments the capture sends must keep to those stamps, not count on from the first segment (which
// falls 10 us a frame behind, 4 ms in 4.4 s).
TEST(EditorCapture, AudioSegmentsKeepToTheFramesTimes)
{
    Rig rig("OVL-Times");
    // The rate is uneven on purpose: 48000 / 100.106 is about 479.5, cut to 479 samples, while the
    // frame interval is 9989 us. At 25 fps, 1920 samples last exactly 40 ms and the two ways of
    // counting time couldn't be told apart.
    ASSERT_TRUE(rig.Announce("64 36 BGRA 100.106 0 1 48000 2 1 1 1 0"));
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    Halvoren::Test::SegmentTimes segments;
    capture.AddBroadcastSink(&segments);
    ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 100.106, false)));
    // One frame's tone tells the audio processing the format; silence follows.
    ASSERT_EQ(rig.plugin.Send("tone 1 2 479 48000 0"), "ok");
    // 440 segments of 10 ms are 4.4 s, long enough for the 10 us lost per frame to add up to more
    // than 4 ms. The wait below allows a full minute, as a slow machine may take longer than the
    // audio itself.
    constexpr size_t kSegments = 440;
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return segments.Times().size() >= kSegments; }, 60000));
    capture.ShutDownCapture();
    capture.RemoveSink(&segments);
    Halvoren::Test::SegmentTimes::ExpectTheBlocksTimes(segments.Times(), kSegments, 479, 9989);
}

// Observers hear the frame metadata once per change; a restarted observer hears the last value at once.
TEST(EditorCapture, FrameMetadataObservers)
{
    Rig rig("OVL-Observe");
    ASSERT_TRUE(rig.Announce("640 360 BGRA 25 1 0 48000 2 1 1 1 0"));
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    std::mutex mutex;
    std::vector<OVLMetadata> heard;
    // The observer may be called while the test thread reads the list, so both sides take the
    // lock. The mutex isn't recursive, so the test must not hold it while it starts a notifier,
    // which may call the observer at once.
    auto record = [&](OVLMetadata metadata) {
        std::lock_guard lock(mutex);
        heard.push_back(metadata);
    };
    auto count = [&] {
        std::lock_guard lock(mutex);
        return heard.size();
    };
    capture.StartFrameMetadataNotifier(record);
    EXPECT_EQ(count(), 0u) << "nothing before the capture runs";
    FrameSink sink;
    capture.AddRenderSink(&sink);
    ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, false)));
    ASSERT_EQ(rig.plugin.Send("video 1 BGRA 640 360 2560 1"), "ok");
    // The plug-in wrote a single frame, so five at the sink means that the capture keeps sending
    // the held one. Waiting for several gives a repeated notification time to show up before the
    // count is checked.
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= 5; }));
    EXPECT_EQ(count(), 1u) << "the same frame sent again is no change";
    ASSERT_EQ(rig.plugin.Send("video 2 BGRA 320 180 1280 1"), "ok");
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return count() == 2; }));
    capture.StopFrameMetadataNotifier();
    capture.StartFrameMetadataNotifier(record);
    // There is no wait here on purpose: the observer must have been called before
    // StartFrameMetadataNotifier returns.
    EXPECT_EQ(count(), 3u) << "a new observer hears the last value at once";
    capture.ShutDownCapture();
    capture.RemoveSink(&sink);
    // From here the lock is held to the end of the test, so count() must not be called any more;
    // it would block on the same mutex.
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard[0].video.width, 640);
    EXPECT_EQ(heard[1].video.width, 320);
    EXPECT_EQ(heard[2].video.width, 320);
}

// Frame sync on: silence until half a second of audio is buffered, then video follows the audio's
// position (drain mode) and keeps flowing at the tick rate.
TEST(EditorCapture, FrameSyncBuffersAudioThenFollowsIt)
{
    // The test follows the capture through its log, so the level is lowered before the capture
    // starts.
    Logger::SetFileLogLevel(Logger::Debug);
    Rig rig("OVL-Sync");
    ASSERT_TRUE(rig.Announce("64 36 BGRA 25 1 1 48000 2 1 1 1 0"));
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    FrameSink sink;
    capture.AddRenderSink(&sink);
    ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, true)));
    // Playing takes a while, and a plain Send would wait for the answer. This way the test can
    // watch the buffer fill during the play, and it collects the answer further down.
    rig.plugin.SendWithoutAnswer("play 3 64 36 440");
    ASSERT_TRUE(Halvoren::Test::WaitForLogLines("Audio buffer full", 1, 10000));
    // How many frames latest mode showed before the buffer filled depends on the machine's speed (none
    // in a slow build); that it shows frames without audio is FrameSyncReturnsToLatestWhenAudioRunsOut's.
    const size_t atSync = sink.Count();
    // Ten frames beyond the number seen at the switch, about 0.4 s at 25 fps, can't be explained
    // by a frame that was already on its way.
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return sink.Count() >= atSync + 10; })) << "drain mode keeps sending";
    EXPECT_EQ(rig.plugin.Answer(), "ok");
    capture.ShutDownCapture();
    capture.RemoveSink(&sink);
    const auto frames = sink.All();
    // Covers all frames, including those on either side of the switch from latest to drain mode:
    // the stamps must not skip or repeat there.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].timestamp_us() - frames[i - 1].timestamp_us(), 40000);
}

// While frame sync waits for audio, which newest queued frame replaces the held one: modes 1 and 3 at
// once, mode 0 only after a jump, mode 2 (and unknown modes) only when nothing is held or the mode has
// just been entered. At 25 fps a jump is a frame time outside the next 0.24 s or, within it, a receipt
// more than 200 ms after the last one.
TEST(EditorCapture, LatestModeTakesFramesByTheirMode)
{
    // Receipt times and the interval are in microseconds, frame times in seconds.
    constexpr int64_t kInterval = 40000;
    constexpr int64_t kLastR = 1000000;
    constexpr float kLastT = 10.0f;
    struct Case {
        const char* name;
        int64_t r;
        float t;
        int mode;
        bool hasHeld;
        int64_t lastSeenR;
        float lastSeenT;
        bool takes;
    };
    // Within mode 0, 10.2 lies inside the window that ends at 10.24 while 10.28 lies outside, and
    // 9.96 counts as a jump because time ran backwards. The receipt limit is strict: 200000 us
    // later is still in step, 200001 is not. An unchanged receipt time means the same frame, which
    // is refused even if its frame time has jumped. Last-seen values that are both 0 mean the mode
    // was just entered, and then even mode 2 takes the frame.
    const std::vector<Case> cases = {
        {"nothing held yet, mode 0", kLastR + 40000, 10.04f, 0, false, kLastR, kLastT, true},
        {"nothing held yet, mode 2", kLastR + 40000, 10.04f, 2, false, kLastR, kLastT, true},
        {"mode just entered, mode 2", kLastR + 40000, 10.04f, 2, true, 0, 0, true},
        {"mode just entered, mode 0", kLastR + 40000, 10.04f, 0, true, 0, 0, true},
        {"mode 1, new frame", kLastR + 40000, 10.04f, 1, true, kLastR, kLastT, true},
        {"mode 3, new frame", kLastR + 40000, 10.04f, 3, true, kLastR, kLastT, true},
        {"mode 1, the frame already seen", kLastR, kLastT, 1, true, kLastR, kLastT, false},
        {"mode 3, the frame already seen", kLastR, kLastT, 3, true, kLastR, kLastT, false},
        {"mode 2, new frame", kLastR + 40000, 10.04f, 2, true, kLastR, kLastT, false},
        {"mode 2, after a jump", kLastR + 400000, 20.0f, 2, true, kLastR, kLastT, false},
        {"mode 4, new frame", kLastR + 40000, 10.04f, 4, true, kLastR, kLastT, false},
        {"mode 0, next frame in step", kLastR + 40000, 10.04f, 0, true, kLastR, kLastT, false},
        {"mode 0, same frame time", kLastR + 40000, kLastT, 0, true, kLastR, kLastT, false},
        {"mode 0, five intervals ahead", kLastR + 40000, 10.2f, 0, true, kLastR, kLastT, false},
        {"mode 0, seven intervals ahead", kLastR + 40000, 10.28f, 0, true, kLastR, kLastT, true},
        {"mode 0, frame time backwards", kLastR + 40000, 9.96f, 0, true, kLastR, kLastT, true},
        {"mode 0, the frame already seen after a jump", kLastR, 20.0f, 0, true, kLastR, kLastT, false},
        {"mode 0, received five intervals later", kLastR + 200000, 10.04f, 0, true, kLastR, kLastT, false},
        {"mode 0, received more than five intervals later", kLastR + 200001, 10.04f, 0, true, kLastR, kLastT, true},
        {"mode 0, no frame time seen, in step", kLastR + 40000, 0.0f, 0, true, kLastR, 0, false},
        {"mode 0, no frame time seen, late", kLastR + 240000, 0.0f, 0, true, kLastR, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OVLCapture::TakesLatestFrame(c.r, c.t, c.mode, c.hasHeld, c.lastSeenR, c.lastSeenT, kInterval),
                  c.takes);
    }
}

// Frame sync on: when the audio runs out, video goes back to showing the newest frame, and audio is
// buffered again before video follows it once more.
TEST(EditorCapture, FrameSyncReturnsToLatestWhenAudioRunsOut)
{
    Logger::SetFileLogLevel(Logger::Debug);
    Rig rig("OVL-Underrun");
    ASSERT_TRUE(rig.Announce("64 36 BGRA 25 1 1 48000 2 1 1 1 0"));
    OVLCapture capture;
    capture.SetSourceManager(rig.manager);
    // Atomic because the observer writes it while the test polls it. The played frames are 64 wide
    // and the later one is 32, so the width tells which frame is on show.
    std::atomic<int> width{0};
    capture.StartFrameMetadataNotifier([&](OVLMetadata metadata) { width = metadata.video.width; });
    ASSERT_TRUE(capture.Init(rig.Settings(kStreamPixelFormat8Bit420, 25, true)));
    // Log lines are counted as a running total, so the counts so far are taken before anything is
    // played. The waits then ask for one or two more than that, and lines from earlier tests can't
    // satisfy them.
    const int full = Halvoren::Test::CountLogLines("Audio buffer full");
    const int empty = Halvoren::Test::CountLogLines("Audio buffer empty, refilling");

    // This Send waits for the play to finish. After it no more audio comes, so the buffer has to
    // fill first and then run empty.
    ASSERT_EQ(rig.plugin.Send("play 1 64 36 440"), "ok");
    ASSERT_TRUE(Halvoren::Test::WaitForLogLines("Audio buffer full", full + 1, 10000));
    ASSERT_TRUE(Halvoren::Test::WaitForLogLines("Audio buffer empty, refilling", empty + 1, 10000));
    // This frame comes without audio, so it can only show if the capture has gone back to the
    // newest frame. Its rows are 32 pixels of 4 bytes, 128 in all.
    ASSERT_EQ(rig.plugin.Send("video 1000 BGRA 32 18 128 1 1 5.0"), "ok");
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return width == 32; })) << "a new frame shows without audio";

    // Stamps go on from those of the play: 0.625 s of audio in one segment.
    ASSERT_EQ(rig.plugin.Send("tone 100 2 30000 48000 0"), "ok");
    // The 0.625 s segment is more than the half second needed, so it fills the buffer by itself.
    // Two above the first count means a second fill in this test, not the first one seen again.
    EXPECT_TRUE(Halvoren::Test::WaitForLogLines("Audio buffer full", full + 2, 10000)) << "buffered again";
    capture.ShutDownCapture();
}
