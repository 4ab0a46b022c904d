// The video renderer on the offscreen render host (lavapipe, a float image, validation with
// synchronisation checks; every message fails the test): the colours the shaders give per the frame's
// and the window's colour spaces, the frame's place and bars, when command buffers are re-recorded and
// pipelines rebuilt; a renderer fed by a source that is not a view.
#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VideoFrameVulkanRenderer.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/HookRecorder.h"
#include "support/gui/OffscreenRenderHost.h"
#include "support/gui/ValidatedVulkanTest.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using P = ColorSpacePrimaries;
using T = TransferCharacteristic;
using M = LumaChromaMatrix;
using Pixel = OffscreenRenderHost::Pixel;

namespace {

// --- References from the standards, independent of the shaders ---

double InverseBT709OETF(double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45); }
// Values above 1 are not clamped: linear 10 encodes to about 2.7, which the PQ case without tone
// mapping relies on.
double SRGBEncode(double v) { return v < 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
double PQToLinear(double v) // fraction of 10000 nits
{
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096, c2 = 2413.0 / 128, c3 = 2392.0 / 128;
    // Near black e falls below c1; without the max below, a negative base under a fractional
    // exponent would give NaN. At v = 1, e is 1 and both 1 - c1 and c2 - c3 are 0.1640625, so the
    // result is exactly full scale.
    const double e = std::pow(v, 1 / m2);
    return std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1);
}

// --- Frames built in memory ---

struct Sample {
    // Code values as stored in the planes, not normalised: limited-range white is 235 in an 8-bit
    // frame and 940 in a 10-bit one. With the identity matrix the three hold G, B and R.
    int y, u, v;
};
using Pattern = std::function<Sample(int x, int y)>; // at luma resolution; chroma takes its block's first sample

std::shared_ptr<VideoFrameBuffer> Planar(bool sixteen, ChromaSubsampling sub, int width, int height, Pattern pattern,
                                         VideoColorCharacteristics colour, int64_t timestamp = 0)
{
    // The base type is enough for allocation, strides and metadata; the sample pointers need the
    // concrete type, so the casts below must follow the same flag as the construction here.
    std::shared_ptr<PlanarYUVFrameBuffer> frame;
    if (sixteen)
        frame = std::make_shared<YUV16FrameBuffer>(width, height, sub);
    else
        frame = std::make_shared<YUV8FrameBuffer>(width, height, sub);
    frame->AllocateBuffers();
    // Shifts from luma to chroma coordinates: 4:4:4 has 0 and 0, 4:2:2 halves the width, 4:2:0
    // halves both.
    const int h = sub == ChromaSubsampling::Subsampling444 ? 0 : 1;
    const int v = sub == ChromaSubsampling::Subsampling420 ? 1 : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Sample s = pattern(x, y);
            // True at the top left luma sample of each chroma block, so a chroma sample is written
            // once. In 4:2:0 the luma position (2, 2) writes chroma (1, 1), while (3, 2) writes
            // none.
            const bool chroma = (x % (1 << h)) == 0 && (y % (1 << v)) == 0;
            // Rows are addressed through the stride, since a plane's row may be longer than its
            // visible width. V gets its own index below because its stride is asked for
            // separately.
            const int ci = (y >> v) * frame->GetStrideU() + (x >> h);
            if (sixteen) {
                auto* f = static_cast<YUV16FrameBuffer*>(frame.get());
                // A 10-bit code is stored unshifted in its 16-bit sample: 940 stays 940.
                f->GetDataY()[y * f->GetStrideY() + x] = uint16_t(s.y);
                if (chroma) {
                    f->GetDataU()[ci] = uint16_t(s.u);
                    f->GetDataV()[(y >> v) * f->GetStrideV() + (x >> h)] = uint16_t(s.v);
                }
            } else {
                auto* f = static_cast<YUV8FrameBuffer*>(frame.get());
                f->GetDataY()[y * f->GetStrideY() + x] = uint8_t(s.y);
                if (chroma) {
                    f->GetDataU()[ci] = uint8_t(s.u);
                    f->GetDataV()[(y >> v) * f->GetStrideV() + (x >> h)] = uint8_t(s.v);
                }
            }
        }
    }
    frame->colorCharacteristics = colour;
    frame->timestamp = timestamp;
    return frame;
}

Pattern Flat(int y, int u, int v)
{
    return [=](int, int) { return Sample{y, u, v}; };
}

VideoColorCharacteristics Colour(P primaries, T transfer, M matrix, VideoRange range = VideoRange::Limited,
                                 std::optional<HDRMetadata> metadata = std::nullopt)
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = primaries;
    colour.transferCharacteristic = transfer;
    colour.lumaChromaMatrix = matrix;
    colour.videoRange = range;
    colour.hdrMetadata = metadata;
    return colour;
}

// The maximum is what the tone mapping cases turn on: with 1000 here a 1000-nit sample maps to
// 1.0, without metadata to 0.1.
HDRMetadata Peak(float nits)
{
    HDRMetadata metadata;
    metadata.masteringDisplay.maxLuminance = nits;
    metadata.masteringDisplay.minLuminance = 0.01f;
    return metadata;
}

// Gives the tests the two steps they share: a view tied to an offscreen host, and a way to get a
// frame through the view's conversion thread to the renderer. The device comes from the base
// class.
class VideoRenderer : public ValidatedVulkanTest {
protected:

    // A view of the given size on the host, enabled, its renderer listening.
    std::unique_ptr<VideoFrameController> MakeView(OffscreenRenderHost& host, qreal width, qreal height)
    {
        auto view = std::make_unique<VideoFrameController>();
        view->setWidth(width);
        view->setHeight(height);
        // The host is passed by plain pointer. The tests declare the host before the view, so the
        // view is destroyed first.
        view->SetVulkanWindow(&host, false);
        view->Sync();
        return view;
    }

    // Hands the frame in and renders image until the renderer has taken it.
    static bool Show(OffscreenRenderHost& host, VideoFrameController& view, std::shared_ptr<VideoFrameBuffer> frame,
                     uint32_t image = 0)
    {
        // The count has to be read before the frame is handed in; taken later, it might already
        // include this frame's request and the wait would never see it grow.
        const size_t before = host.GetSettingsRequests().size();
        view.SetCurrentFrame(frame);
        // Conversion runs on another thread, so a first render may find nothing to take; rendering
        // is repeated until a new settings request shows that the renderer took the frame. The
        // render that takes a frame also draws it, so the image can be read straight after.
        return WaitFor([&] { return host.RenderFrame(image) && host.GetSettingsRequests().size() > before; });
    }

};

// A source that is no view: what the renderer reads of its view is the source interface alone.
class ScriptedSource : public VideoFrameRendererSource {
public:
    std::deque<FrameInfo> frames;
    // Keeps the offers in order, so a test can check both their contents and that a render without
    // a new frame adds none.
    std::vector<WindowRenderSettings> offered;
    QQuickItem item;
    bool toneMapping = false;

    // Hands out at most one frame a call, oldest first, and an empty optional once the queue has
    // run dry.
    std::optional<FrameInfo> ConsumeProcessedFrame() override
    {
        if (frames.empty())
            return std::nullopt;
        // Copied out before the pop, which destroys the queue's own entry.
        FrameInfo next = frames.front();
        frames.pop_front();
        return next;
    }
    size_t GetProcessedFrameCount() override { return frames.size(); }
    PixelFormat GetSourceFormat() const override { return kPixelFormatYUV8_420; }
    bool IsToneMappingEnabled() const override { return toneMapping; }
    // The item is lent by pointer, so this source must outlive the renderer that draws into it.
    VideoFrameRenderTarget GetRenderTarget() override { return {&item, kFrameScaleModeStretch, 0}; }
    QString DescribeForLog() const override { return QStringLiteral("scripted"); }
    void OfferRenderSettings(VulkanRenderHost& window, const WindowRenderSettings& settings) override
    {
        offered.push_back(settings);
        // Passed on to the window with no view named. Without this step the offer would be
        // recorded here but never show up among the host's settings requests.
        window.UpdatePreferredRenderSettings(nullptr, settings);
    }
};

void ExpectColour(const Pixel& pixel, std::array<double, 3> expected, double tolerance, const char* what = "")
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], expected[c], tolerance) << what << " channel " << c;
    // Alpha is held to a tighter bound than the colours because it tells a drawn pixel from an
    // untouched one: an untouched pixel reads 0 in all four channels, which in the colours alone
    // looks like black.
    EXPECT_NEAR(pixel[3], 1.0, 1e-6) << what;
}

} // namespace

TEST_F(VideoRenderer, PixelTable)
{
    const auto bt709 = Colour(P::BT709, T::BT709, M::BT709);
    const auto bt2020 = Colour(P::BT2020, T::BT709, M::BT2020_NCL);
    const auto pq = Colour(P::BT2020, T::SMPTE_ST2084, M::BT2020_NCL);
    const auto pq1000 = Colour(P::BT2020, T::SMPTE_ST2084, M::BT2020_NCL, VideoRange::Limited, Peak(1000));
    const auto hlg = Colour(P::BT2020, T::ARIB_STD_B67, M::BT2020_NCL);
    const auto gbr = Colour(P::BT709, T::IEC61966_2_1, M::Identity, VideoRange::Full);
    // 10-bit code of 1000 nits: PQ 0.7518 of the limited range.
    const int pq1000Code = 723;
    // Computed back from the rounded code: (723 - 64) / 876 is 0.7523, a little above 0.7518, so
    // the expected values carry the same rounding as the frame.
    const double pq1000Linear = PQToLinear((pq1000Code - 64) / 876.0) * 10000; // nits
    // The 10-bit case reaches the same grey by its own scale: (504 - 64) / 876 equals (126 - 16) /
    // 219, about 0.502, which is about 0.262 in linear light. A wrong luma scale for either depth
    // would break one of the two cases.
    const double grey2020 = InverseBT709OETF(110.0 / 219.0); // 8-bit code 126 with the 8-bit luma scale
    const auto s420 = ChromaSubsampling::Subsampling420;
    const auto s422 = ChromaSubsampling::Subsampling422;
    const auto s444 = ChromaSubsampling::Subsampling444;
    // Passing cases expect the normalised code itself, such as (502 - 64) / 876 = 0.5 for HLG;
    // converting cases expect linear light, encoded again where the window is sRGB. The second GBR
    // sample {255, 51, 0} reads as green 1, blue 51 / 255 = 0.2 and red 0.
    const struct {
        const char* what;
        bool sixteen;
        ChromaSubsampling sub;
        Sample sample;
        VideoColorCharacteristics colour;
        VkColorSpaceKHR window;
        bool toneMapping;
        bool enabled;
        std::array<double, 3> expected;
    } cases[] = {
        {"8-bit BT.709 black", false, s420, {16, 128, 128}, bt709, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true, {0, 0, 0}},
        {"8-bit BT.709 white", false, s420, {235, 128, 128}, bt709, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true, {1, 1, 1}},
        {"10-bit BT.709 black", true, s422, {64, 512, 512}, bt709, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true, {0, 0, 0}},
        {"10-bit BT.709 white", true, s422, {940, 512, 512}, bt709, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true, {1, 1, 1}},
        {"8-bit BT.2020 grey, 8-bit luma scale", false, s420, {126, 128, 128}, bt2020,
         VK_COLOR_SPACE_BT2020_LINEAR_EXT, true, true, {grey2020, grey2020, grey2020}},
        {"10-bit BT.2020 grey, 10-bit luma scale", true, s420, {504, 512, 512}, bt2020,
         VK_COLOR_SPACE_BT2020_LINEAR_EXT, true, true, {grey2020, grey2020, grey2020}},
        {"PQ 1000 nits, no tone mapping: 10 before encoding", true, s420, {pq1000Code, 512, 512}, pq1000,
         VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, false, true,
         {SRGBEncode(pq1000Linear / 100), SRGBEncode(pq1000Linear / 100), SRGBEncode(pq1000Linear / 100)}},
        {"PQ 1000 nits, tone-mapped to a 1000-nit peak: 1.0", true, s420, {pq1000Code, 512, 512}, pq1000,
         VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true,
         {SRGBEncode(pq1000Linear / 1000), SRGBEncode(pq1000Linear / 1000), SRGBEncode(pq1000Linear / 1000)}},
        {"PQ 1000 nits, tone-mapped without metadata: 0.1", true, s420, {pq1000Code, 512, 512}, pq,
         VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true,
         {SRGBEncode(pq1000Linear / 10000), SRGBEncode(pq1000Linear / 10000), SRGBEncode(pq1000Linear / 10000)}},
        {"HLG 0.5 on extended linear: SDR white", true, s420, {502, 512, 512}, hlg, VK_COLOR_SPACE_BT2020_LINEAR_EXT,
         true, true, {1, 1, 1}},
        {"PQ on a PQ window passes", true, s420, {pq1000Code, 512, 512}, pq, VK_COLOR_SPACE_HDR10_ST2084_EXT, true,
         true, {(pq1000Code - 64) / 876.0, (pq1000Code - 64) / 876.0, (pq1000Code - 64) / 876.0}},
        {"HLG on an HLG window passes", true, s420, {502, 512, 512}, hlg, VK_COLOR_SPACE_HDR10_HLG_EXT, true, true,
         {0.5, 0.5, 0.5}},
        {"BT.709 on a BT.709 window passes", false, s420, {126, 128, 128}, bt709, VK_COLOR_SPACE_BT709_NONLINEAR_EXT,
         true, true, {110.0 / 219, 110.0 / 219, 110.0 / 219}},
        {"disabled: black", false, s420, {235, 128, 128}, bt709, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, false,
         {0, 0, 0}},
        // Planes G, B, R: pure red, no chroma offset.
        {"GBR frame", false, s444, {0, 0, 255}, gbr, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true, {1, 0, 0}},
        {"GBR frame, another colour", false, s444, {255, 51, 0}, gbr, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, true, true,
         {0, 1, 0.2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window's colour space is given at construction, so each case needs a host of its
        // own.
        OffscreenRenderHost host(device, {8, 4}, 1, c.window);
        auto view = MakeView(host, 8, 4);
        view->SetToneMappingEnabled(c.toneMapping);
        view->SetVideoFrameEnabled(c.enabled);
        view->Sync();
        ASSERT_TRUE(Show(host, *view, Planar(c.sixteen, c.sub, 8, 4, Flat(c.sample.y, c.sample.u, c.sample.v), c.colour)));
        ASSERT_TRUE(host.RenderFrame(0));
        const auto pixels = host.ReadPixels(0);
        // The pixel is column 3 of row 1; the frame is flat, so its place does not matter. The
        // tolerance grows with the expected red: near 2.7 for PQ without tone mapping it is about
        // 0.0054, otherwise 0.002.
        ExpectColour(pixels[1 * 8 + 3], c.expected, 2e-3 * std::max(1.0, c.expected[0]));
    }
}

// Frames that pass unchanged are drawn without the conversions; a view whose frames change colour space
// switches between the two on each image it draws.
TEST_F(VideoRenderer, AColourChangeSwitchesBetweenPassingAndConverting)
{
    // Two images, because a switch made for one must also reach the other, which may still hold
    // commands recorded for the previous colour space.
    OffscreenRenderHost host(device, {8, 4}, 2);
    auto view = MakeView(host, 8, 4);
    const auto bt709 = Colour(P::BT709, T::BT709, M::BT709);
    const auto bt2020 = Colour(P::BT2020, T::BT709, M::BT2020_NCL);
    // About 0.502 here against about 0.549 for the converted grey: the same code in both frames,
    // yet the results lie more than twenty tolerances apart, so drawing with the wrong variant
    // cannot pass.
    const double passed = 110.0 / 219; // 8-bit code 126, as received
    const double converted = SRGBEncode(InverseBT709OETF(110.0 / 219)); // BT.2020 grey into sRGB
    const struct {
        VideoColorCharacteristics colour;
        double expected;
    } steps[] = {{bt709, passed}, {bt2020, converted}, {bt709, passed}, {bt2020, converted}};
    int64_t timestamp = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(timestamp);
        ASSERT_TRUE(Show(host, *view, Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(126, 128, 128),
                                             step.colour, ++timestamp)));
        // Show rendered image 0 alone; image 1 meets the new colour space for the first time in
        // this loop.
        for (uint32_t image : {0u, 1u}) {
            ASSERT_TRUE(host.RenderFrame(image));
            ExpectColour(host.ReadPixels(image)[1 * 8 + 3], {step.expected, step.expected, step.expected}, 2e-3);
        }
    }
}

TEST_F(VideoRenderer, FitFillAndStretchWithTheirBars)
{
    // A 16 x 9 frame, its six left columns red, the rest white, into a 32 x 32 view.
    const auto frame = Planar(false, ChromaSubsampling::Subsampling444, 16, 9,
                              [](int x, int) { return x < 6 ? Sample{63, 102, 240} : Sample{235, 128, 128}; },
                              Colour(P::BT709, T::BT709, M::BT709));
    // Compared exactly, alpha included, so a bar that was left out does not pass as black.
    const Pixel black{0, 0, 0, 1};
    // Fit doubles the frame to 32 x 18, in rows 7 to 24, with bars above and below and red up to
    // column 12. Fill scales by 32 / 9 to a width of 56.9, starting at -12.4, so red ends near
    // column 8.9. Stretch doubles the width alone and red ends at 12 again. The probes keep clear
    // of these edges, where filtering may blend the colours.
    const struct {
        FrameScaleMode mode;
        const char* what;
        std::vector<std::pair<QPoint, char>> probes; // k black bar, r red, w white
    } cases[] = {
        {kFrameScaleModeFit, "fit", {{{16, 2}, 'k'}, {{16, 29}, 'k'}, {{2, 16}, 'r'}, {{16, 16}, 'w'}}},
        {kFrameScaleModeFill, "fill", {{{16, 2}, 'w'}, {{4, 16}, 'r'}, {{16, 16}, 'w'}}},
        {kFrameScaleModeStretch, "stretch", {{{16, 2}, 'w'}, {{4, 16}, 'r'}, {{20, 16}, 'w'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OffscreenRenderHost host(device, {32, 32}, 1);
        auto view = MakeView(host, 32, 32);
        view->SetScaleMode(c.mode);
        ASSERT_TRUE(Show(host, *view, frame));
        ASSERT_TRUE(host.RenderFrame(0));
        const auto pixels = host.ReadPixels(0);
        for (const auto& [point, kind] : c.probes) {
            const Pixel& p = pixels[point.y() * 32 + point.x()];
            SCOPED_TRACE(testing::Message() << point.x() << "," << point.y() << " " << kind);
            if (kind == 'k')
                EXPECT_EQ(p, black);
            else if (kind == 'r')
                ExpectColour(p, {1, 0, 0}, 0.02);
            else
                ExpectColour(p, {1, 1, 1}, 0.02);
        }
    }
}

TEST_F(VideoRenderer, ClipKeepsTheDrawInsideTheWindowAndTheItem)
{
    OffscreenRenderHost host(device, {32, 16}, 1);
    auto view = MakeView(host, 32, 16);
    view->setX(-8); // partly left of the window: the scissor starts at 0 and is 8 narrower
    view->SetScaleMode(kFrameScaleModeStretch);
    ASSERT_TRUE(Show(host, *view, Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(235, 128, 128),
                                         Colour(P::BT709, T::BT709, M::BT709))));
    ASSERT_TRUE(host.RenderFrame(0));
    const auto pixels = host.ReadPixels(0);
    // The item spans -8 to 24, so columns 0 and 23 are the first and last it covers in the window.
    ExpectColour(pixels[8 * 32 + 0], {1, 1, 1}, 1e-3);
    ExpectColour(pixels[8 * 32 + 23], {1, 1, 1}, 1e-3);
    EXPECT_EQ(pixels[8 * 32 + 24], (Pixel{0, 0, 0, 0})); // outside the item: untouched
    const auto draws = view->GetRenderer()->GetRecordingParameters();
    ASSERT_EQ(draws.targets.size(), 1u);
    // The recorded position stays negative; the cut at the window's edge belongs to the scissor.
    // Moving the origin to 0 here would shift the picture instead of cropping it.
    EXPECT_EQ(draws.targets[0].x, -8.0f);
}

TEST_F(VideoRenderer, GeometryChangesReRecordOnceAndNewFramesDoNot)
{
    OffscreenRenderHost host(device, {32, 32}, 1);
    HookRecorder recorder(host);
    auto view = MakeView(host, 16, 16);
    const auto colour = Colour(P::BT709, T::BT709, M::BT709);
    int64_t timestamp = 0;
    auto frame = [&] { return Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(235, 128, 128), colour, ++timestamp); };
    // The first frame brings its own setup and recording, which must be over before anything is
    // counted.
    ASSERT_TRUE(Show(host, *view, frame()));
    ASSERT_TRUE(host.RenderFrame(0));
    // Counts the recordings of image 0 that a change causes, by the hook call "transfer 0". Three
    // renders follow the change, so a result of 1 shows both that the change was noticed and that
    // the renderer settled afterwards; one that recorded on each render would give 3.
    auto reRecords = [&](const std::function<void()>& change) {
        // Cleared before the change, not after it, because a change may render by itself, as Show
        // does for the new frame.
        recorder.calls.clear();
        change();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(host.RenderFrame(0));
        return recorder.calls.count("transfer 0");
    };
    // The baseline: without it a recording on each render could be mistaken for the effect of a
    // change.
    EXPECT_EQ(reRecords([] {}), 0);
    EXPECT_EQ(reRecords([&] { ASSERT_TRUE(Show(host, *view, frame())); }), 0) << "a new frame of the same geometry";
    EXPECT_EQ(reRecords([&] { view->setX(4); }), 1) << "move";
    EXPECT_EQ(reRecords([&] { view->setWidth(20); }), 1) << "resize";
    EXPECT_EQ(reRecords([&] { view->SetScaleMode(kFrameScaleModeFill); }), 1) << "scale mode";
    EXPECT_EQ(reRecords([&] { view->setVisible(false); }), 1) << "visibility";
    EXPECT_EQ(reRecords([&] { view->setVisible(true); }), 1) << "visibility";
    EXPECT_EQ(reRecords([&] { host.SetDevicePixelRatio(2); }), 1) << "pixel ratio";
    // The width of 20 set above times the new ratio of 2.
    EXPECT_EQ(view->GetRenderer()->GetMaxRenderTargetWidth(), 40);
    EXPECT_EQ(reRecords([&] { view->SetZOrder(1); }), 1) << "layer";
}

TEST_F(VideoRenderer, KindChangesRebuildThePipelines)
{
    OffscreenRenderHost host(device, {8, 4}, 1);
    auto view = MakeView(host, 8, 4);
    const auto bt709 = Colour(P::BT709, T::BT709, M::BT709);
    auto rgb = std::make_shared<RGBFrameBuffer>(8, 4);
    // Four bytes a pixel with blue in the third. A mix-up of red and blue would come out as {1, 0,
    // 0} in the check below.
    for (int i = 0; i < 8 * 4; ++i) {
        rgb->GetBuffer()[i * 4 + 0] = 0;
        rgb->GetBuffer()[i * 4 + 1] = 0;
        rgb->GetBuffer()[i * 4 + 2] = 255;
        rgb->GetBuffer()[i * 4 + 3] = 255;
    }
    rgb->colorCharacteristics = Colour(P::BT709, T::IEC61966_2_1, M::BT709, VideoRange::Full);
    const struct {
        const char* what;
        std::shared_ptr<VideoFrameBuffer> frame;
        Render::RenderSettingsType type;
        std::array<double, 3> expected;
    } steps[] = {
        {"8-bit", Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(235, 128, 128), bt709),
         Render::kRenderSettingsYUV8, {1, 1, 1}},
        {"10-bit", Planar(true, ChromaSubsampling::Subsampling422, 8, 4, Flat(64, 512, 512), bt709),
         Render::kRenderSettingsYUV16, {0, 0, 0}},
        {"RGB", rgb, Render::kRenderSettingsRGB8, {0, 0, 1}},
        {"8-bit again", Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(235, 128, 128), bt709),
         Render::kRenderSettingsYUV8, {1, 1, 1}},
    };
    // Raised by one for each step, however many renders Show needed, so a rebuild on an ordinary
    // frame fails as much as a missing one. The last step returns to the first kind and still
    // counts a build: the earlier pipelines are not kept.
    int builds = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(Show(host, *view, s.frame));
        EXPECT_EQ(view->GetRenderer()->GetSettingsType(), s.type);
        EXPECT_EQ(view->GetRenderer()->GetPipelineBuildCount(), ++builds);
        ASSERT_TRUE(host.RenderFrame(0));
        ExpectColour(host.ReadPixels(0)[9], s.expected, 1e-3);
    }
}

TEST_F(VideoRenderer, FramesWithoutTimestampAreSetUpAgainAfterASizeChange)
{
    OffscreenRenderHost host(device, {16, 16}, 1);
    // The view keeps its size while the frames change theirs, so what has to be set up again comes
    // from the frame and not from the view's geometry.
    auto view = MakeView(host, 16, 16);
    view->SetScaleMode(kFrameScaleModeStretch);
    const auto colour = Colour(P::BT709, T::BT709, M::BT709);
    // Red, then a frame of half the size (its planes fit the staging buffers as they are), green left
    // and blue right; neither carries a timestamp.
    ASSERT_TRUE(Show(host, *view, Planar(false, ChromaSubsampling::Subsampling444, 16, 16, Flat(63, 102, 240), colour, -1)));
    ASSERT_TRUE(host.RenderFrame(0));
    ExpectColour(host.ReadPixels(0)[8 * 16 + 2], {1, 0, 0}, 0.01);
    // Both frames carry the timestamp -1, so it cannot tell them apart. Stretched from 8 to 16
    // columns, green fills 0 to 7 and blue 8 to 15; the probes at 2 and 13 would show a copy still
    // laid out for the old size.
    const auto split = Planar(false, ChromaSubsampling::Subsampling444, 8, 8,
                              [](int x, int) { return x < 4 ? Sample{173, 42, 26} : Sample{32, 240, 118}; }, colour, -1);
    ASSERT_TRUE(Show(host, *view, split));
    ASSERT_TRUE(host.RenderFrame(0));
    const auto pixels = host.ReadPixels(0);
    ExpectColour(pixels[8 * 16 + 2], {0, 1, 0}, 0.01);
    ExpectColour(pixels[8 * 16 + 13], {0, 0, 1}, 0.01);
}

TEST_F(VideoRenderer, EachImageCopiesFromItsOwnStagingBuffers)
{
    OffscreenRenderHost host(device, {8, 4}, 2);
    auto view = MakeView(host, 8, 4);
    const auto colour = Colour(P::BT709, T::BT709, M::BT709);
    ASSERT_TRUE(Show(host, *view, Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(235, 128, 128), colour, 1), 0));
    // Brings image 1 up to the first frame too, so that both have staging buffers to compare.
    ASSERT_TRUE(host.RenderFrame(1));
    const VideoFrameVulkanRenderer* renderer = view->GetRenderer();
    // One buffer for each of the Y, U and V planes.
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_NE(renderer->GetStagingBuffer(0, plane), VK_NULL_HANDLE);
        EXPECT_NE(renderer->GetStagingBuffer(0, plane), renderer->GetStagingBuffer(1, plane));
    }
    // A new frame rendered on image 1 leaves image 0's copy source alone until image 0 is rendered.
    ASSERT_TRUE(Show(host, *view, Planar(false, ChromaSubsampling::Subsampling420, 8, 4, Flat(16, 128, 128), colour, 2), 1));
    // Image 1 is read without another render, as the render that took the frame was its own.
    ExpectColour(host.ReadPixels(1)[9], {0, 0, 0}, 1e-3);
    ExpectColour(host.ReadPixels(0)[9], {1, 1, 1}, 1e-3);
    // No frame is handed in here. The renderer took the black one while drawing image 1 and must
    // still copy it for image 0, so having taken a frame does not mean that each image has it.
    ASSERT_TRUE(host.RenderFrame(0));
    ExpectColour(host.ReadPixels(0)[9], {0, 0, 0}, 1e-3);
}

TEST_F(VideoRenderer, LayersAndTheAdditionalTarget)
{
    OffscreenRenderHost host(device, {32, 8}, 1);
    HookRecorder recorder(host);
    const std::array<float, 4> blue{0, 0, 1, 1};
    // Fills the whole width, so blue must show wherever neither target draws, and a target drawn
    // too early would be covered by it.
    recorder.SetLayerFill(0, blue); // recorded before the renderer's draws of each layer
    auto view = MakeView(host, 8, 8);
    view->SetScaleMode(kFrameScaleModeStretch);
    view->SetZOrder(1);
    QQuickItem stage;
    stage.setX(16);
    stage.setWidth(8);
    stage.setHeight(8);
    // On the same layer as the view but 16 columns to the right, which leaves columns 8 to 15 free
    // between the two for the probe at 12.
    view->SetAdditionalRenderTarget({&stage, kFrameScaleModeStretch, 1});
    view->Sync();
    ASSERT_TRUE(Show(host, *view, Planar(false, ChromaSubsampling::Subsampling420, 8, 8, Flat(235, 128, 128),
                                         Colour(P::BT709, T::BT709, M::BT709))));
    ASSERT_TRUE(host.RenderFrame(0));
    auto pixels = host.ReadPixels(0);
    ExpectColour(pixels[4 * 32 + 4], {1, 1, 1}, 1e-3, "the view, over layer 0");
    ExpectColour(pixels[4 * 32 + 20], {1, 1, 1}, 1e-3, "the additional target");
    ExpectColour(pixels[4 * 32 + 12], {0, 0, 1}, 1e-3, "between them: layer 0 only");
    const auto& targets = view->GetRenderer()->GetRecordingParameters().targets;
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].x, 16.0f); // the additional target first

    // A later layer covers it; the view's own layer does not change, so nothing re-records it.
    recorder.SetLayerFill(2, std::array<float, 4>{1, 0, 0, 1});
    host.RequestRenderPassRecording(-1);
    ASSERT_TRUE(host.RenderFrame(0));
    pixels = host.ReadPixels(0);
    ExpectColour(pixels[4 * 32 + 4], {1, 0, 0}, 1e-3, "layer 2 over the view");
}

TEST_F(VideoRenderer, DrawsWhatItsSourceHandsItAFrameAWindowFrameAndOffersTheWishThroughIt)
{
    OffscreenRenderHost host(device, {8, 8}, 1);
    ScriptedSource source;
    source.item.setWidth(8);
    source.item.setHeight(8);
    const VideoColorCharacteristics bt709 = Colour(P::BT709, T::BT709, M::BT709);
    const VideoColorCharacteristics pq = Colour(P::BT2020, T::SMPTE_ST2084, M::BT2020_NCL, VideoRange::Limited, Peak(1000));
    // An entry holds the picture, the bit depth and the colour as received, which need not match
    // the picture's own, as a view may have converted it.
    source.frames.push_back({Planar(false, ChromaSubsampling::Subsampling420, 8, 8, Flat(235, 128, 128), bt709), 8, bt709});
    // Kept in a variable so that the end of the test can check that the renderer still holds this
    // very buffer.
    const auto black = Planar(false, ChromaSubsampling::Subsampling420, 8, 8, Flat(16, 128, 128), bt709);
    // The picture is 8-bit BT.709 but is announced as 10-bit PQ. The second offer must repeat the
    // announcement; settings read from the picture would give BT.709 again.
    source.frames.push_back({black, 10, pq});
    VideoFrameVulkanRenderer renderer(&source);
    // With no view around it the renderer is wired up by hand: the source at construction, then
    // the window, then enabling it.
    renderer.SetVulkanWindow(&host);
    renderer.SetEnabled(true);

    ASSERT_TRUE(host.RenderFrame(0));
    ExpectColour(host.ReadPixels(0)[4 * 8 + 4], {1, 1, 1}, 1e-3, "the first frame, white");
    // Two frames were waiting, so one left shows that a render takes a single frame and does not
    // skip to the newest.
    ASSERT_EQ(source.frames.size(), 1u) << "one frame taken a window frame";
    ASSERT_EQ(source.offered.size(), 1u);
    EXPECT_EQ(source.offered[0].bitDepth, 8);
    EXPECT_EQ(source.offered[0].colorCharacteristics, bt709);
    EXPECT_FALSE(source.offered[0].toneMappingEnabled);
    ASSERT_EQ(host.GetSettingsRequests().size(), 1u) << "the wish reaches the window through the source";

    // Switched between the two renders, so the first offer carries false and the second true: the
    // flag is read when an offer is made, not once at the start.
    source.toneMapping = true;
    ASSERT_TRUE(host.RenderFrame(0));
    ExpectColour(host.ReadPixels(0)[4 * 8 + 4], {0, 0, 0}, 1e-3, "the second frame, black");
    EXPECT_TRUE(source.frames.empty());
    ASSERT_EQ(source.offered.size(), 2u);
    EXPECT_EQ(source.offered[1].bitDepth, 10);
    EXPECT_EQ(source.offered[1].colorCharacteristics, pq);
    EXPECT_TRUE(source.offered[1].toneMappingEnabled);

    // Nothing more queued: a frame without a new picture offers nothing and keeps drawing the last one.
    ASSERT_TRUE(host.RenderFrame(0));
    // An empty queue must not end the drawing. The count stays at two while the render still
    // succeeds with the picture it has.
    EXPECT_EQ(source.offered.size(), 2u);
    EXPECT_EQ(renderer.GetCurrentFrame(), black);
    ExpectColour(host.ReadPixels(0)[4 * 8 + 4], {0, 0, 0}, 1e-3, "the last frame kept");
}
