// The screen share and its facade with a capturer of the test's own: cadence, sound, conversion
// paths and the end of a shared window, without an X server.
#include "capture/screen/HVScreenCapturer.h"
#include "capture/screen/ScreenCapture.h"
#include "capture/screen/ScreenCaptureImpl.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "video/TessalineTesting.h"

#include "ScreenShareTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Delivers what the test tells it to, on the test's thread.
class FakeCapturer : public HVScreenCapturer {
public:
    // The completion runs before this call returns, so a list is ready without an event loop. The
    // ID 1 is also the source ID that Settings asks for.
    void AvailableScreens(ListCompletion completion) override { completion({{1, "Screen 1"}}, {}); }
    // Passes listError on with an empty list, so a test picks the outcome by setting that member
    // before it asks for the list.
    void AvailableWindows(ListCompletion completion) override { completion({}, listError); }
    // Counts the call and produces nothing: a picture, a sound or a closed window comes when the
    // test calls Deliver, DeliverAudio or CloseWindow, which run the handlers installed by then.
    void StartCapture(const ScreenshareSettings&) override { ++starts; }
    void StopCapture() override { ++stops; }

    // A solid BGRA picture.
    void Deliver(int width, int height, uint8_t r, uint8_t g, uint8_t b)
    {
        // Rows are packed without padding: 64x32 makes 8192 bytes with a stride of 256. The vector
        // dies when this method returns, so the handler has to copy or convert the pixels during
        // the call; the cadence test asks for frames after that.
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = b, pixels[i + 1] = g, pixels[i + 2] = r, pixels[i + 3] = 255;
        // BGRA is a single packed plane, so the other three pointers are null and their strides 0.
        const uint8_t* const planes[] = {pixels.data(), nullptr, nullptr, nullptr};
        const int strides[] = {width * 4, 0, 0, 0};
        if (auto handler = OnVideoFrame())
            handler(kScreenPixelFormatBGRA, width, height, pixels.size(), planes, strides,
                    VideoColorCharacteristics::BT709());
    }
    void DeliverAudio(int channels, uint64_t mask)
    {
        // One buffer holds the samples of all channels, 480 for each of them, which is 10 ms at
        // 48000 Hz. As with pictures, it is valid during the handler's call and no longer.
        std::vector<float> samples(480 * size_t(channels), 0.25f);
        if (auto handler = OnAudioSegment())
            handler({reinterpret_cast<uint8_t*>(samples.data())}, 3, 48000, channels, mask, 480, 5'000'000);
    }
    void CloseWindow()
    {
        // Safe to call before a start has installed a handler, as the call is then skipped.
        // Calling it twice gives the share a repeated report to swallow.
        if (auto handler = OnWindowClosed())
            handler();
    }

    int starts = 0;
    int stops = 0;
    std::string listError;
};

// Inside this unnamed namespace the function hides the support header's Settings, and the same
// goes for Share below. The second argument is therefore the converter switch and not a source ID:
// Settings(1, 5) would turn the converter on. The 1080p resolution also differs from the header's,
// so pictures are scaled here.
ScreenshareSettings Settings(int sourceType = 0, bool tessaline = false, double frameRate = 30)
{
    ScreenshareSettings settings;
    settings.params.sourceType = sourceType;
    settings.params.video.sourceID = 1;
    settings.params.video.resolution = k1080p;
    settings.params.video.frameRate = frameRate;
    settings.params.video.pixelFormat = kStreamPixelFormat8Bit420;
    settings.params.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    settings.params.video.enableTessaline = tessaline;
    return settings;
}

// Runs a real ScreenCapture over a real facade with a FakeCapturer at the bottom, through two
// nested factories: the outer one makes the facade, the inner one the capturer. The lambdas hold
// this, so a Share has to stay where it was built.
struct Share {
    Share()
    {
        capture = std::make_unique<Stream::ScreenCapture>(room, "screenShare|s1|me", [this] {
            return std::make_unique<ScreenCaptureImpl>([this](RTC::DesktopCapturer::Callback*) {
                auto capturer = std::make_shared<FakeCapturer>();
                // A plain pointer beside the shared one that goes to the facade: it keeps nothing
                // alive, and tests use it after Init, while the share still runs.
                fake = capturer.get();
                return capturer;
            });
        });
        capture->InitCapture();
        capture->AddRenderSink(&sink);
    }
    // The sink is detached before the members are destroyed. Declared last, capture then goes
    // first, while the sink and the room it was given still exist.
    ~Share() { capture->RemoveSink(&sink); }

    std::shared_ptr<OpenRoom> room = std::make_shared<OpenRoom>();
    FakeCapturer* fake = nullptr;
    FrameSink sink;
    std::unique_ptr<Stream::ScreenCapture> capture;
};

struct ShareIntervalCase {
    double frameRate;
    int intervalMs;
};

// The period is 1000 divided by the rate with the fraction dropped: 1000 / 60 = 16.67 gives 16.
// Rates below 1 count as 1, so 0.5 gives 1000 and not 2000, and 0 and -1 give 1000 too.
const ShareIntervalCase kShareIntervals[] = {{30, 33}, {60, 16}, {25, 40}, {1, 1000}, {0, 1000}, {0.5, 1000}, {-1, 1000}};

TEST(ScreenShare, FrameTimerPeriodNeverDividesByZero)
{
    for (const auto& c : kShareIntervals) {
        SCOPED_TRACE(c.frameRate);
        EXPECT_EQ(Stream::ScreenCapture::FrameRequestIntervalMs(c.frameRate), c.intervalMs);
    }
    // A share at 0 frames a second starts (and its timer runs) instead of crashing.
    Share share;
    EXPECT_TRUE(share.capture->Init(Settings(0, false, 0)));
    share.fake->Deliver(64, 32, 0, 0, 0);
    // Called by hand in place of a timer tick, so the test needn't wait out the period of 1000 ms.
    share.capture->OnFrameRequest();
    EXPECT_EQ(share.sink.Count(), 1u);
}

// The timer sends the newest picture, again and again while nothing new arrives.
TEST(ScreenShare, CadenceIsTheTimersNewestPictureWins)
{
    Share share;
    ASSERT_TRUE(share.capture->Init(Settings()));
    // Init has already started the capturer, which is why enabling the share afterwards must not
    // start it again.
    EXPECT_EQ(share.fake->starts, 1);
    share.capture->SetEnabled(true);
    EXPECT_EQ(share.fake->starts, 1) << "enabling twice starts once";

    share.capture->OnFrameRequest();
    EXPECT_EQ(share.sink.Count(), 0u) << "nothing before the first picture";

    // Red is replaced by blue before a frame is asked for. In limited BT.709 the luma of blue is
    // 16 + 219 * 0.0722 = 32 and that of red 63, so the checks below tell which picture was sent.
    share.fake->Deliver(64, 32, 255, 0, 0);
    share.fake->Deliver(64, 32, 0, 0, 255);
    share.capture->OnFrameRequest();
    share.capture->OnFrameRequest();
    ASSERT_EQ(share.sink.Count(), 2u);
    EXPECT_NEAR(SampleI420(share.sink.frames[0], 10, 10).y, 32, 2) << "the newer (blue) picture";
    EXPECT_NEAR(SampleI420(share.sink.frames[1], 10, 10).y, 32, 2);
    // Equal stamps are allowed, but a re-sent picture must not carry an earlier time than the
    // frame before it.
    EXPECT_LE(share.sink.frames[0].timestamp_us(), share.sink.frames[1].timestamp_us());

    // Disabled: the capturer stops, the timer keeps re-sending.
    share.capture->SetEnabled(false);
    // The 2 is the total of StopCapture calls since the capturer was made, so a change in the
    // stops made while starting shows up here as well.
    EXPECT_EQ(share.fake->stops, 2);
    share.capture->OnFrameRequest();
    EXPECT_EQ(share.sink.Count(), 3u);

    // The real timer on the delegate's thread sends too.
    const size_t before = share.sink.Count();
    // Counts from before, as this part depends on the real timer; two more frames show that it
    // repeats.
    ASSERT_TRUE(WaitFor([&] { return share.sink.Count() >= before + 2; }));
}

struct AudioCase {
    int channels;
    uint64_t mask;
};

// Desktop sound says what it is: a mono or 5.1 block is not declared stereo.
const AudioCase kAudioCases[] = {{1, 0x4}, {2, 0x3}, {6, 0x60f}, {8, 0x63f}};

TEST(ScreenShare, AudioSegmentsCarryTheirOwnChannels)
{
    for (const auto& c : kAudioCases) {
        SCOPED_TRACE(c.channels);
        std::vector<Stream::AudioSegment> segments;
        FakeCapturer* fake = nullptr;
        ScreenCaptureImpl withFake([&fake](RTC::DesktopCapturer::Callback*) {
            auto capturer = std::make_shared<FakeCapturer>();
            fake = capturer.get();
            return capturer;
        });
        // The callbacks after the settings are for frames, sound and a closed window, in that
        // order. Empty ones are allowed, and here just the sound is listened to.
        withFake.StartCapture(Settings(), {}, [&](const Stream::AudioSegment& s) { segments.push_back(s); }, {});
        fake->DeliverAudio(c.channels, c.mask);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].channelCount, c.channels);
        EXPECT_EQ(segments[0].channelMask, c.mask);
        EXPECT_EQ(segments[0].sampleCount, 480);
        EXPECT_EQ(segments[0].sampleRate, 48000);
        // The capturer reported 5'000'000, and the segment carries a thousandth of it.
        EXPECT_EQ(segments[0].timestamp, 5000);
    }
}

// Fills the frame with one 32-bit word and then labels it with a format code, so the same routine
// serves 8-bit and 10-bit layouts. Positions come from GetFrameDataAtPos, which keeps the fill
// right whatever the stride, and memcpy writes the word without assuming alignment.
std::unique_ptr<RTC::BasicDesktopFrame> PackedFrame(int width, int height, uint32_t word, uint32_t code)
{
    auto frame = RTC::BasicDesktopFrame::Create(RTC::DesktopSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(frame->GetFrameDataAtPos({x, y}), &word, 4);
    frame->set_pixel_format(code);
    return frame;
}

struct DesktopFrameCase {
    const char* name;
    uint32_t word;
    uint32_t code;
    int y, u, v;  // I420 of pure red, BT.709 limited
};

// All three words are pure red, so one I420 result fits them. XR30 keeps red in bits 20 to 29 and
// XB30 in bits 0 to 9; a reader that mixed them up would see blue, with a luma of 32 instead of
// 63.
const DesktopFrameCase kDesktopFrames[] = {
    {"ARGB", 0xffff0000, RTC::DesktopFrame::kPixelFormatARGB, 63, 102, 240},
    {"XR30", 1023u << 20, RTC::MakeDesktopFourCC('X', 'R', '3', '0'), 63, 102, 240},
    {"XB30", 1023u, RTC::MakeDesktopFourCC('X', 'B', '3', '0'), 63, 102, 240},
};

// Frames of the desktop capturer on the converter path are read by their own code; a converter that
// fails, or none, leaves the frame to swscale, frame by frame.
TEST(ScreenShare, DesktopFramesThroughTheConverterOrSwscale)
{
    struct Path {
        const char* name;
        bool tessaline;
        int conversionResult;
    };
    const Path paths[] = {{"converter", true, Tessaline::kSuccess},
                          {"failing converter", true, Tessaline::kErrorConversionFailed},
                          {"swscale", false, Tessaline::kSuccess}};
    for (const auto& path : paths)
        for (const auto& c : kDesktopFrames) {
            SCOPED_TRACE(testing::Message() << path.name << " " << c.name);
            // The first argument decides whether a converter can be had at all, the second what
            // its conversions return. It is made anew in this loop, so the call count below
            // belongs to one frame.
            Tessaline::Testing::ScopedFailure failure(Tessaline::kSuccess, path.conversionResult);
            std::vector<RTC::VideoFrame> frames;
            ScreenCaptureImpl impl([](RTC::DesktopCapturer::Callback*) { return std::make_shared<FakeCapturer>(); });
            impl.StartCapture(Settings(0, path.tessaline), [&](const RTC::VideoFrame& f) { frames.push_back(f); }, {}, {});
            // Handed straight to the facade, as the desktop capturer would do through its
            // callback; the FakeCapturer takes no part beyond being started.
            impl.OnCaptureResult(RTC::DesktopCapturer::Result::SUCCESS, PackedFrame(320, 200, c.word, c.code));
            ASSERT_EQ(frames.size(), 1u);
            // The picture is enlarged to the 1080p box with its shape kept: 320x200 becomes
            // 1728x1080, the height being the limit.
            EXPECT_EQ(frames[0].width(), 1080 * 320 / 200);
            EXPECT_EQ(frames[0].height(), 1080);
            const auto s = SampleI420(frames[0], 100, 100);
            EXPECT_NEAR(s.y, c.y, 2);
            EXPECT_NEAR(s.u, c.u, 2);
            EXPECT_NEAR(s.v, c.v, 2);
            // The failing converter is counted too: it has to be tried once before swscale takes
            // the frame over. With the switch off it must not be called.
            EXPECT_EQ(failure.ConversionCalls(), path.tessaline ? 1 : 0);
        }
}

TEST(ScreenShare, ConverterNotAvailableIsLoggedOncePerStart)
{
    LogTail log;
    // No converter can be made here, unlike the case above where one exists and its conversion
    // fails.
    Tessaline::Testing::ScopedFailure failure(Tessaline::kErrorNoDevice, Tessaline::kSuccess);
    std::vector<RTC::VideoFrame> frames;
    FakeCapturer* fake = nullptr;
    ScreenCaptureImpl impl([&fake](RTC::DesktopCapturer::Callback*) {
        auto capturer = std::make_shared<FakeCapturer>();
        fake = capturer.get();
        return capturer;
    });
    impl.StartCapture(Settings(0, true), [&](const RTC::VideoFrame& f) { frames.push_back(f); }, {}, {});
    fake->Deliver(64, 64, 0, 255, 0);
    ASSERT_EQ(frames.size(), 1u);
    // Green has a luma of 16 + 219 * 0.7152 = 173, so the fallback gave a real picture and not
    // just a frame.
    EXPECT_NEAR(SampleI420(frames[0], 10, 10).y, 173, 2);
    EXPECT_TRUE(log.Contains("GPU video conversion not available"));
    // Failed results of the desktop capturer make no frame and no log line.
    impl.OnCaptureResult(RTC::DesktopCapturer::Result::ERROR_TEMPORARY, nullptr);
    EXPECT_EQ(frames.size(), 1u);
    impl.StopCapture();
    // A second stop finds nothing running and has to be harmless.
    impl.StopCapture();
}

// A shared window that goes away ends the share: from the capturer's own report, or from the
// desktop capturer's permanent error; once per start.
TEST(ScreenShare, ClosedWindowAsksForTheEnd)
{
    for (bool fromDesktopCapturer : {false, true}) {
        SCOPED_TRACE(fromDesktopCapturer);
        Share share;
        std::vector<std::string> ended;
        QObject::connect(share.capture.get(), &Stream::ScreenCaptureInterface::EndRequested,
                         [&](const std::string& id) { ended.push_back(id); });
        ASSERT_TRUE(share.capture->Init(Settings(1)));
        if (fromDesktopCapturer) {
            // The facade is the desktop capturer's callback: reach it through a window share of its own.
            ScreenCaptureImpl facade([](RTC::DesktopCapturer::Callback*) { return std::make_shared<FakeCapturer>(); });
            int closed = 0;
            facade.StartCapture(Settings(1), {}, {}, [&] { ++closed; });
            facade.OnCaptureResult(RTC::DesktopCapturer::Result::ERROR_PERMANENT, nullptr);
            // The repeated error must not call back again, since the end of this start has been
            // reported.
            facade.OnCaptureResult(RTC::DesktopCapturer::Result::ERROR_PERMANENT, nullptr);
            EXPECT_EQ(closed, 1);
            continue;
        }
        // Two reports from the capturer make one EndRequested, which carries the ID the share was
        // built with. The list is compared without waiting, so the signal has to arrive within
        // these calls.
        share.fake->CloseWindow();
        share.fake->CloseWindow();
        EXPECT_EQ(ended, std::vector<std::string>{"screenShare|s1|me"});
    }
}

// The share's quality switch is what its video source reports as screen content.
TEST(ScreenShare, TheQualitySwitchMakesItScreenContent)
{
    for (bool enhance : {false, true}) {
        Share share;
        ScreenshareSettings settings = Settings();
        settings.params.video.enhanceQuality = enhance;
        ASSERT_TRUE(share.capture->Init(settings));
        // Checked both ways, so a value fixed at true or false would fail one of the passes.
        EXPECT_EQ(share.capture->ShouldEmulateScreencast(), enhance);
    }
}

TEST(ScreenShare, ListsAndTheirErrors)
{
    // Listing works with no room and without InitCapture or Init.
    Stream::ScreenCapture lister({}, "", [] {
        return std::make_unique<ScreenCaptureImpl>([](RTC::DesktopCapturer::Callback*) {
            auto capturer = std::make_shared<FakeCapturer>();
            capturer->listError = "no windows today";
            return capturer;
        });
    });
    auto screens = lister.GetAvailableSources(Stream::kScreenshareSourceScreen);
    screens.waitForFinished();
    ASSERT_EQ(screens.resultCount(), 1);
    EXPECT_EQ(screens.result(), (std::vector<std::pair<int, std::string>>{{1, "Screen 1"}}));
    auto windows = lister.GetAvailableSources(Stream::kScreenshareSourceWindow);
    // The error travels inside the future: waitForFinished rethrows it here, as a
    // std::runtime_error with the capturer's text. ADD_FAILURE is reached when nothing was thrown.
    try {
        windows.waitForFinished();
        ADD_FAILURE() << "the list should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no windows today");
    }
}

} // namespace
