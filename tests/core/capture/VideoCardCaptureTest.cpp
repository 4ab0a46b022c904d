// Card inputs and the card capture against the loopback driver: a clip made by ffmpeg played out on
// one card and captured on another, frames of every card layout handed to an input, format
// changes, the signal observer, and the conversion faults.

#include "audio/AudioSegment.h"
#include "capture/decklink/DeckLinkCapture.h"
#include "capture/decklink/DeckLinkManager.h"
#include "config/Configuration.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"
#include "support/videocard/LoopbackCardControl.h"
#include "video/PackedPixels.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace {

Loopback::Control* Control()
{
    static void* handle = dlopen(HALVOREN_LOOPBACK_CARD_DRIVER, RTLD_NOW);
    static auto* control =
        handle ? reinterpret_cast<Loopback::Control* (*)()>(dlsym(handle, "HalvorenLoopbackCardControl"))() : nullptr;
    return control;
}

// Keeps what the input hands to the capture base.
class RecordingCardCapture final : public Test::TestCapture {
public:
    void BroadcastVideoFrame(const RTC::VideoFrame& frame, bool) override
    {
        std::lock_guard lock(mutex);
        frames.push_back(frame);
    }
    void BroadcastAudio(const Stream::AudioSegment& segment, bool) override
    {
        std::lock_guard lock(mutex);
        audioFrames += segment.sampleCount;
        audioChannels = segment.channelCount;
        if (!segment.planes.empty() && segment.sampleCount > 0) {
            const auto* samples = reinterpret_cast<const int16_t*>(segment.planes[0]);
            audio.insert(audio.end(), samples, samples + size_t(segment.sampleCount) * segment.channelCount);
        }
    }
    size_t FrameCount()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }

    std::mutex mutex;
    std::vector<RTC::VideoFrame> frames;
    long audioFrames = 0;
    int audioChannels = 0;
    std::vector<int16_t> audio;
};

// Raw planes of a clip frame made by ffmpeg from its RGB test pattern, so every Y′CbCr value lies
// inside the RGB gamut and survives the RGB layouts within rounding.
struct Clip {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0;
};

Clip MakeClip(const QString& pixelFormat, int width, int height)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.raw");
    QProcess process;
    process.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             QString("testsrc=size=%1x%2:rate=25").arg(width).arg(height), "-frames:v", "1",
                             "-pix_fmt", pixelFormat, "-f", "rawvideo", path});
    Clip clip;
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg: " << process.readAllStandardError().toStdString();
        return clip;
    }
    std::ifstream file(path.toStdString(), std::ios::binary);
    clip.bytes.assign(std::istreambuf_iterator<char>(file), {});
    clip.width = width;
    clip.height = height;
    return clip;
}

// The clip as a room frame of a stream format (1 to 6).
std::shared_ptr<PlanarYUVFrameBuffer> RoomFrame(const Clip& clip, int format)
{
    const auto subsampling = format == 1 || format == 4   ? ChromaSubsampling::Subsampling420
                             : format == 2 || format == 5 ? ChromaSubsampling::Subsampling422
                                                          : ChromaSubsampling::Subsampling444;
    const int sample = format >= 4 ? 2 : 1;
    const int cw = subsampling == ChromaSubsampling::Subsampling444 ? clip.width : (clip.width + 1) / 2;
    const int ch = subsampling == ChromaSubsampling::Subsampling420 ? (clip.height + 1) / 2 : clip.height;
    const uint8_t* y = clip.bytes.data();
    const uint8_t* u = y + size_t(clip.width) * clip.height * sample;
    const uint8_t* v = u + size_t(cw) * ch * sample;
    std::shared_ptr<PlanarYUVFrameBuffer> frame;
    if (sample == 1)
        frame = std::make_shared<YUV8FrameBuffer>(clip.width, clip.height, subsampling);
    else
        frame = std::make_shared<YUV16FrameBuffer>(clip.width, clip.height, subsampling);
    frame->SetData(y, clip.width, u, cw, v, cw);
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    return frame;
}

// Largest difference of the captured picture's planes from the room frame's, over a plane's samples.
int MaxDifference(const RTC::VideoFrameBuffer& captured, const PlanarYUVFrameBuffer& expected, int planes)
{
    const auto& planar = static_cast<const RTC::PlanarYuvBuffer&>(captured);
    const bool wide = captured.type() == RTC::VideoFrameBuffer::Type::kI010 ||
                      captured.type() == RTC::VideoFrameBuffer::Type::kI210 ||
                      captured.type() == RTC::VideoFrameBuffer::Type::kI410;
    int worst = 0;
    for (int p = 0; p < planes; ++p) {
        const int width = p == 0 ? planar.width() : planar.ChromaWidth();
        const int height = p == 0 ? planar.height() : planar.ChromaHeight();
        const int stride = p == 0 ? planar.StrideY() : p == 1 ? planar.StrideU() : planar.StrideV();
        const int expectedStride = p == 0 ? expected.GetStrideY() : p == 1 ? expected.GetStrideU() : expected.GetStrideV();
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                int got, want;
                if (wide) {
                    const auto& b = static_cast<const RTC::PlanarYuv16BBuffer&>(captured);
                    got = (p == 0 ? b.DataY() : p == 1 ? b.DataU() : b.DataV())[row * stride + x];
                    const auto& e = static_cast<const YUV16FrameBuffer&>(expected);
                    want = (p == 0 ? e.GetDataY() : p == 1 ? e.GetDataU() : e.GetDataV())[row * expectedStride + x];
                } else {
                    const auto& b = static_cast<const RTC::PlanarYuv8Buffer&>(captured);
                    got = (p == 0 ? b.DataY() : p == 1 ? b.DataU() : b.DataV())[row * stride + x];
                    const auto& e = static_cast<const YUV8FrameBuffer&>(expected);
                    want = (p == 0 ? e.GetDataY() : p == 1 ? e.GetDataU() : e.GetDataV())[row * expectedStride + x];
                }
                worst = std::max(worst, std::abs(got - want));
            }
        }
    }
    return worst;
}

class VideoCardCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Control(), nullptr);
        Control()->Reset();
        unsetenv("HALVOREN_VIDEO_CARD_DRIVER");
        Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, HALVOREN_LOOPBACK_CARD_DRIVER);
        VideoFrameTransformer::CreateThreadPool();
        manager = DeckLinkManager::Instance();
        ASSERT_EQ(manager->Init(), 0);
        outputCard = Control()->AddCard({});
        inputCard = Control()->AddCard({});
        Control()->LinkOutputToInput(outputCard, inputCard);
        const auto list = manager->GetDeviceList();
        outputID = list[list.size() - 2]->GetID();
        inputID = list.back()->GetID();
    }
    void TearDown() override
    {
        // Cards go while the manager still hears of it, so it holds none when the process ends.
        Control()->Reset();
        manager->ShutDown();
        VideoFrameTransformer::CreateThreadPool();
    }

    // Hands the frame to the input at every poll until the capture has `count` frames. The input skips
    // a frame that follows a gap of more than one and a half source periods (30 ms at 50 Hz), and on
    // a busy machine the wait between two polls alone can be longer, every time. So each poll delivers
    // two frames back to back, as a card does after a late callback: the second follows the first by
    // no more than one delivery, and the input's own pacing decides whether it is converted.
    bool DeliverUntil(RecordingCardCapture& capture, const Loopback::InputFrame& frame, size_t count)
    {
        return WaitFor([&] {
            Control()->DeliverFrames(inputCard, frame, 2);
            return capture.FrameCount() >= count;
        });
    }

    std::shared_ptr<DeckLinkManager> manager;
    int outputCard = 0, inputCard = 0;
    uint64_t outputID = 0, inputID = 0;
};

constexpr auto k720p50 = DeckLinkDisplayMode(23);

// A 720p50 input frame of the card layout, all bytes zero.
Loopback::InputFrame BlackFrame720p50(BMDPixelFormat format)
{
    Loopback::InputFrame frame;
    frame.mode = FourCC("hp50");
    frame.format = format;
    frame.width = 1280;
    frame.height = 720;
    frame.rowBytes = DeckLinkVideoFrame::RowBytesFor(format, frame.width);
    frame.bytes.assign(size_t(frame.rowBytes) * frame.height, 0);
    return frame;
}

} // namespace

// A clip played out on one card and captured on another, in each layout the playout makes, with its
// audio and colour; PQ with mastering data arrives as PQ with the same mastering data.
TEST_F(VideoCardCaptureTest, ClipPlayedOutIsCapturedInEveryPlayoutLayout)
{
    struct Case {
        const char* ffmpegFormat;
        int format;
        BMDPixelFormat layout;
        int planes;    // compared planes (4:2:0 through 4:2:2 keeps only its luma exact)
        int tolerance; // in the format's sample steps
        bool pq;
    };
    const Case cases[] = {
        {"yuv422p10le", 5, bmdFormat10BitYUV, 3, 1, false}, {"yuv420p", 1, bmdFormat8BitYUV, 1, 1, false},
        {"yuv444p", 3, bmdFormat8BitBGRA, 3, 3, false},     {"yuv444p10le", 6, bmdFormat10BitRGB, 3, 6, false},
        {"yuv422p10le", 5, bmdFormat10BitYUV, 3, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ffmpegFormat) + (c.pq ? " PQ" : ""));
        const Clip clip = MakeClip(c.ffmpegFormat, 1280, 720);
        ASSERT_FALSE(clip.bytes.empty());
        auto picture = RoomFrame(clip, c.format);
        VideoColorCharacteristics color = VideoColorCharacteristics::BT709();
        if (c.pq) {
            color.colorSpacePrimaries = ColorSpacePrimaries::BT709;
            color.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
            HDRMetadata mastering;
            mastering.masteringDisplay.maxLuminance = 1000;
            mastering.masteringDisplay.minLuminance = 0.005f;
            mastering.masteringDisplay.chromaticities.red = {0.708f, 0.292f};
            mastering.maxCLL = 800;
            mastering.maxFALL = 400;
            picture->colorCharacteristics.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
            picture->colorCharacteristics.hdrMetadata = mastering;
        }

        RecordingCardCapture capture;
        std::optional<DeckLinkMetadata> reported;
        std::mutex reportMutex;
        ASSERT_TRUE(manager->StartInput(inputID, DeckLinkConnectionType::SDI, k720p50, StreamPixelFormat(c.format), color,
                                        false, false, &capture));
        manager->StartMetadataNotifier(inputID, DeckLinkDeviceMode::Input, [&](DeckLinkMetadata metadata) {
            std::lock_guard lock(reportMutex);
            reported = metadata;
        });
        std::shared_ptr<DeckLinkOutputDevice> output;
        ASSERT_TRUE(manager->StartOutput("stream", outputID, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                         k720p50, color, false, false, output));
        std::vector<int16_t> tone(480 * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(1000 * std::sin(double(i / 2) * 0.1) + (i % 2) * 7);
        // The clip's frames go out at the mode's cadence, stamped no faster than the clock, so each is
        // due on the card when scheduled. The playout is held until three wait on the card, then
        // released: they reach the input back to back. Played out as they come, a build that packs a
        // frame for the card slower than the 30 ms the input's pacing allows between arrivals (an
        // unoptimised sanitizer build takes 60 to 270 ms) would meet every frame after a gap and
        // convert none.
        const int64_t start = 1000000;
        int sent = 0;
        const auto send = [&] {
            picture->timestamp = start + sent * 20000;
            output->SendVideoFrame(picture);
            output->SendAudioSegment(tone.data(), 16, 48000, 2, 480, 0);
            output->SendAudioSegment(tone.data(), 16, 48000, 2, 480, 0);
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        ASSERT_TRUE(WaitFor([&] {
            Control()->HoldPlayout(outputCard, true);
            const bool held = WaitFor([&] {
                send();
                return Control()->PendingPlayout(outputCard) >= 3;
            });
            Control()->HoldPlayout(outputCard, false);
            const bool played = WaitFor([&] { return Control()->PendingPlayout(outputCard) == 0; });
            return held && played && capture.FrameCount() >= 2;
        }));
        EXPECT_EQ(Control()->EnabledInputFormat(inputCard), c.layout);
        manager->StopOutput(output);
        manager->RemoveInputDevice(inputID);
        std::lock_guard lock(capture.mutex);
        for (const auto& frame : capture.frames) {
            const auto buffer = frame.video_frame_buffer();
            ASSERT_EQ(buffer->width(), 1280);
            ASSERT_EQ(buffer->height(), 720);
            EXPECT_LE(MaxDifference(*buffer, *picture, c.planes), c.tolerance);
            ASSERT_TRUE(frame.color_space());
            const auto captured = VideoColorCharacteristics::FromWebRTC(*frame.color_space());
            EXPECT_EQ(captured.colorSpacePrimaries, ColorSpacePrimaries::BT709);
            EXPECT_EQ(captured.transferCharacteristic, color.transferCharacteristic);
            EXPECT_EQ(captured.videoRange, VideoRange::Limited);
            if (c.pq) {
                ASSERT_TRUE(captured.hdrMetadata);
                EXPECT_FLOAT_EQ(captured.hdrMetadata->masteringDisplay.maxLuminance, 1000);
                EXPECT_FLOAT_EQ(captured.hdrMetadata->maxCLL, 800);
            }
        }
        // The audio as played out: the tone's samples in order, two channels.
        EXPECT_GT(capture.audioFrames, 0);
        EXPECT_EQ(capture.audioChannels, 2);
        for (size_t i = 0; i + 1 < std::min<size_t>(capture.audio.size(), tone.size()); ++i)
            ASSERT_EQ(capture.audio[i], tone[i % tone.size()]) << i;
        std::lock_guard reportLock(reportMutex);
        ASSERT_TRUE(reported);
        EXPECT_EQ(reported->displayMode, k720p50);
        EXPECT_EQ(reported->width, 1280);
        EXPECT_EQ(reported->frameRate, 50.0);
        EXPECT_EQ(reported->pixelFormat, DeckLinkUtils::GetPixelFormat(c.layout));
        EXPECT_EQ(reported->colorCharacteristics.transferCharacteristic,
                  c.pq ? TransferCharacteristic::SMPTE_ST2084 : TransferCharacteristic::BT709);
    }
}

// Frames of every card layout handed to an input come out as the same picture. The RGB layouts
// carry one 10-bit RGB picture (12-bit: the same values times 4); 8-bit layouts its top 8 bits.
TEST_F(VideoCardCaptureTest, InputTakesEveryCardLayout)
{
    const int width = 720, height = 486; // NTSC: rows of 720 are padded in 10-bit RGB
    const Clip clip = MakeClip("gbrp10le", width, height);
    ASSERT_FALSE(clip.bytes.empty());
    const size_t pixels = size_t(width) * height;
    const auto* g = reinterpret_cast<const uint16_t*>(clip.bytes.data());
    const uint16_t* b = g + pixels;
    const uint16_t* r = b + pixels;

    struct Case {
        BMDPixelFormat layout;
        int shift; // 12-bit: up 2, 8-bit: down 2
        int tolerance;
    };
    const Case cases[] = {
        {bmdFormat10BitRGB, 0, 0},    {bmdFormat10BitRGBX, 0, 0}, {bmdFormat10BitRGBXLE, 0, 0},
        {bmdFormat12BitRGB, 2, 1},    {bmdFormat12BitRGBLE, 2, 1}, {bmdFormat8BitBGRA, -2, 6},
        {bmdFormat8BitARGB, -2, 6},
    };
    std::shared_ptr<RTC::VideoFrameBuffer> reference;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(DeckLinkUtils::GetBMDPixelFormatName(c.layout));
        Loopback::InputFrame frame;
        frame.mode = FourCC("ntsc");
        frame.format = c.layout;
        frame.width = width;
        frame.height = height;
        frame.rowBytes = DeckLinkVideoFrame::RowBytesFor(c.layout, width);
        frame.bytes.assign(size_t(frame.rowBytes) * height, 0);
        auto value = [&](const uint16_t* plane, size_t i) {
            return c.shift >= 0 ? uint16_t(plane[i] << c.shift) : uint16_t(plane[i] >> -c.shift);
        };
        std::vector<uint16_t> rs(pixels), gs(pixels), bs(pixels);
        for (size_t i = 0; i < pixels; ++i)
            rs[i] = value(r, i), gs[i] = value(g, i), bs[i] = value(b, i);
        const PackedPixels::ConstPlanes16 planes{{rs.data(), gs.data(), bs.data()}, {width, width, width}};
        switch (c.layout) {
        case bmdFormat10BitRGB:
            PackedPixels::PackRGB10(PackedPixels::RGB10Layout::kR210, planes, frame.bytes.data(), frame.rowBytes, width, height, nullptr);
            break;
        case bmdFormat10BitRGBX:
            PackedPixels::PackRGB10(PackedPixels::RGB10Layout::kR10b, planes, frame.bytes.data(), frame.rowBytes, width, height, nullptr);
            break;
        case bmdFormat10BitRGBXLE:
            PackedPixels::PackRGB10(PackedPixels::RGB10Layout::kR10l, planes, frame.bytes.data(), frame.rowBytes, width, height, nullptr);
            break;
        case bmdFormat12BitRGB:
            PackedPixels::PackRGB12(PackedPixels::RGB12Layout::kR12B, planes, frame.bytes.data(), frame.rowBytes, width, height, nullptr);
            break;
        case bmdFormat12BitRGBLE:
            PackedPixels::PackRGB12(PackedPixels::RGB12Layout::kR12L, planes, frame.bytes.data(), frame.rowBytes, width, height, nullptr);
            break;
        default:
            for (size_t i = 0; i < pixels; ++i) {
                uint8_t* px = frame.bytes.data() + 4 * i;
                const uint8_t bgra[4] = {uint8_t(bs[i]), uint8_t(gs[i]), uint8_t(rs[i]), 255};
                const uint8_t argb[4] = {255, uint8_t(rs[i]), uint8_t(gs[i]), uint8_t(bs[i])};
                std::memcpy(px, c.layout == bmdFormat8BitBGRA ? bgra : argb, 4);
            }
            break;
        }
        // The same code values in every layout, read with one range.
        RecordingCardCapture capture;
        const VideoColorCharacteristics color = VideoColorCharacteristics::BT709();
        ASSERT_TRUE(manager->StartInput(inputID, DeckLinkConnectionType::SDI, DeckLinkDisplayMode(0),
                                        kStreamPixelFormat10Bit444, color, false, false, &capture));
        ASSERT_TRUE(DeliverUntil(capture, frame, 1));
        manager->RemoveInputDevice(inputID);
        std::lock_guard lock(capture.mutex);
        const auto buffer = capture.frames.front().video_frame_buffer();
        ASSERT_EQ(buffer->type(), RTC::VideoFrameBuffer::Type::kI410);
        if (!first) {
            first = buffer;
            continue;
        }
        // Against the r210 capture: the same picture within the layout's rounding.
        const auto& a = static_cast<const RTC::PlanarYuv16BBuffer&>(*first);
        const auto& bb = static_cast<const RTC::PlanarYuv16BBuffer&>(*buffer);
        int worst = 0;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                worst = std::max(worst, std::abs(int(a.DataY()[row * a.StrideY() + x]) - int(bb.DataY()[row * bb.StrideY() + x])));
        EXPECT_LE(worst, c.tolerance);
    }
}

// An input enabled for 8-bit 4:2:2 that detects 10-bit RGB restarts in 'r210'; the next report
// carries 10-bit 4:4:4 and the new mode, and a late observer hears the last report at once.
TEST_F(VideoCardCaptureTest, FormatChangeRestartsAndIsReported)
{
    RecordingCardCapture capture;
    ASSERT_TRUE(manager->StartInput(inputID, DeckLinkConnectionType::SDI, DeckLinkDisplayMode(7) /* 1080p25 */,
                                    kStreamPixelFormat8Bit422, VideoColorCharacteristics::BT709(), false, false, &capture));
    EXPECT_EQ(Control()->EnabledInputFormat(inputCard), bmdFormat8BitYUV);
    Loopback::InputFrame frame = BlackFrame720p50(bmdFormat10BitRGB);
    ASSERT_TRUE(DeliverUntil(capture, frame, 1));
    EXPECT_EQ(Control()->EnabledInputFormat(inputCard), bmdFormat10BitRGB);
    std::optional<DeckLinkMetadata> reported;
    manager->StartMetadataNotifier(inputID, DeckLinkDeviceMode::Input, [&](DeckLinkMetadata metadata) { reported = metadata; });
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->pixelFormat, kStreamPixelFormat10Bit444);
    EXPECT_EQ(reported->displayMode, k720p50);
    EXPECT_EQ(reported->frameRate, 50.0);
    // The selected size stays: the 720p picture fills 1080p at its aspect ratio.
    std::lock_guard lock(capture.mutex);
    EXPECT_EQ(capture.frames.back().video_frame_buffer()->width(), 1920);
    manager->StopMetadataNotifier(inputID, DeckLinkDeviceMode::Output); // output mode: nothing
    manager->StopMetadataNotifier(inputID, DeckLinkDeviceMode::Input);
}

// Starting a capturing input again restarts it with the new settings, and its frames keep coming.
TEST_F(VideoCardCaptureTest, StartingACapturingInputAgainKeepsItsFrames)
{
    const auto device = manager->GetOrCreateInputDevice(inputID);
    Loopback::InputFrame frame = BlackFrame720p50(bmdFormat8BitYUV);
    RecordingCardCapture capture;
    for (const auto format : {kStreamPixelFormat8Bit422, kStreamPixelFormat8Bit420}) {
        SCOPED_TRACE(int(format));
        ASSERT_TRUE(device->StartCapture(k720p50, format, VideoColorCharacteristics::BT709(), false, false, &capture));
        EXPECT_TRUE(device->IsCapturing());
        ASSERT_TRUE(DeliverUntil(capture, frame, capture.FrameCount() + 1));
    }
    device->ShutDown();
}

// A frame the transformer cannot convert is dropped, not passed on half written; and a frame is
// unpacked on the calling thread when there is no pool (before, nothing was unpacked and the
// uninitialised planes were returned).
TEST_F(VideoCardCaptureTest, ConversionWithoutPoolAndFailedConversion)
{
    const auto device = manager->GetOrCreateInputDevice(inputID);
    RecordingCardCapture capture;
    ASSERT_TRUE(device->StartCapture(k720p50, kStreamPixelFormat10Bit420, VideoColorCharacteristics::BT709(), false, false,
                                     &capture));
    Loopback::InputFrame frame = BlackFrame720p50(bmdFormat10BitYUV);
    std::vector<uint16_t> y(1280 * 720, 300), u(640 * 720, 700), v(640 * 720, 200);
    PackedPixels::PackV210({{y.data(), u.data(), v.data()}, {1280, 640, 640}}, frame.bytes.data(), frame.rowBytes, 1280, 720,
                           nullptr);

    VideoFrameTransformer::DestroyThreadPool();
    // Unpacking runs without the pool; the transformer, which needs it, fails: no frame.
    const auto unpacked = [&] {
        struct Frame final : IDeckLinkVideoInputFrame {
            explicit Frame(Loopback::InputFrame& f) : f(f) {}
            HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
            uint32_t AddRef() override { return 1; }
            uint32_t Release() override { return 1; }
            long GetWidth() override { return f.width; }
            long GetHeight() override { return f.height; }
            long GetRowBytes() override { return f.rowBytes; }
            BMDPixelFormat GetPixelFormat() override { return f.format; }
            BMDFrameFlags GetFlags() override { return 0; }
            HRESULT GetBytes(void** b) override { return *b = f.bytes.data(), S_OK; }
            HRESULT GetTimecode(uint32_t, void**) override { return E_NOTIMPL; }
            HRESULT GetAncillaryData(void**) override { return E_NOTIMPL; }
            Loopback::InputFrame& f;
        } cardFrame(frame);
        const auto planar = DeckLinkUtils::ConvertDeckLinkVideoFrameToPlanar(&cardFrame);
        const auto result = device->ConvertVideoFrameCPU(&cardFrame);
        EXPECT_FALSE(result.buffer);
        return planar;
    }();
    ASSERT_TRUE(unpacked);
    const auto& i210 = static_cast<const RTC::PlanarYuv16BBuffer&>(*unpacked->webrtcBuffer);
    for (int row : {0, 359, 719}) {
        EXPECT_EQ(i210.DataY()[row * i210.StrideY() + 1279], 300);
        EXPECT_EQ(i210.DataU()[row * i210.StrideU() + 639], 700);
        EXPECT_EQ(i210.DataV()[row * i210.StrideV()], 200);
    }
    // Through the card: nothing reaches the capture while conversions fail.
    for (int i = 0; i < 5; ++i) {
        Control()->DeliverFrame(inputCard, frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(capture.FrameCount(), 0u);
    VideoFrameTransformer::CreateThreadPool();
    ASSERT_TRUE(DeliverUntil(capture, frame, 1));
    device->ShutDown();
}

// The card capture: not capturing before Init; its shutdown and destruction remove only its own
// input device, so a newer capture of the same card keeps capturing.
TEST_F(VideoCardCaptureTest, CardCaptureRemovesOnlyItsOwnDevice)
{
    auto older = std::make_shared<Stream::DeckLinkCapture>();
    EXPECT_FALSE(older->IsCapturing());
    older->SetExportNextFrame();

    // A capture of the default card id runs elsewhere (the output card, id 0 in a process of its
    // own); before Init this capture must not report it as its own.
    auto onCardZero = manager->GetOrCreateInputDevice(outputID);
    ASSERT_TRUE(onCardZero);
    RecordingCardCapture other;
    ASSERT_TRUE(onCardZero->StartCapture(k720p50, kStreamPixelFormat8Bit420, VideoColorCharacteristics::BT709(), false, false,
                                         &other));
    EXPECT_FALSE(older->IsCapturing());

    DeckLinkStreamSettings settings;
    settings.deviceID = inputID;
    settings.displayMode = k720p50;
    settings.video.pixelFormat = kStreamPixelFormat10Bit422;
    settings.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    ASSERT_TRUE(older->Init(settings));
    EXPECT_TRUE(older->IsCapturing());
    const auto basic = older->GetBasicStreamSettings();
    EXPECT_EQ(basic.type, StreamType::DeckLink);
    EXPECT_EQ(basic.video.resolution, k720p);
    EXPECT_EQ(basic.video.frameRate, 50.0);
    older->ShutDownCapture();
    EXPECT_FALSE(manager->IsInputDeviceCapturing(inputID));

    auto newer = std::make_shared<Stream::DeckLinkCapture>();
    ASSERT_TRUE(newer->Init(settings));
    older.reset(); // destruction after shutdown must leave the newer capture's device alone
    EXPECT_TRUE(newer->IsCapturing());
    EXPECT_TRUE(manager->IsInputDeviceCapturing(inputID));
    newer.reset();
    EXPECT_FALSE(manager->IsInputDeviceCapturing(inputID));

    DeckLinkStreamSettings unknown = settings;
    unknown.deviceID = 77;
    auto missing = std::make_shared<Stream::DeckLinkCapture>();
    EXPECT_FALSE(missing->Init(unknown));
    EXPECT_FALSE(missing->IsCapturing());
    onCardZero->ShutDown();
}
