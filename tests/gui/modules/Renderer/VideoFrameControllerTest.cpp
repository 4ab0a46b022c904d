// The video view without a GPU: its conversion decision, its two queues and conversion thread, its
// source properties and signals, on a window of fixed format tables.
#include <QSignalSpy>
#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <thread>

#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "video/VideoFrameTransformer.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "TableRenderHost.h"

using namespace Halvoren;
using Halvoren::Test::TableRenderHost;
using P = ColorSpacePrimaries;
using T = TransferCharacteristic;
using M = LumaChromaMatrix;

namespace {

VideoColorCharacteristics Colour(P primaries, T transfer, M matrix)
{
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = primaries;
    colour.transferCharacteristic = transfer;
    colour.lumaChromaMatrix = matrix;
    return colour;
}

std::shared_ptr<VideoFrameBuffer> Frame(int64_t timestamp, VideoColorCharacteristics colour = {}, int width = 64,
                                        int height = 36)
{
    auto frame = std::make_shared<YUV8FrameBuffer>(width, height, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    frame->colorCharacteristics = colour;
    frame->timestamp = timestamp;
    return frame;
}

// Waits for and takes the next processed frame.
std::optional<VideoFrameController::FrameInfo> NextProcessed(VideoFrameController& view)
{
    std::optional<VideoFrameController::FrameInfo> info;
    Halvoren::Test::WaitFor([&] { return (info = view.ConsumeProcessedFrame()).has_value(); });
    return info;
}

int ThreadCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

} // namespace

TEST(VideoFrameControllerConversion, DecisionTable)
{
    // The window's list: (primaries, transfer) it shows without conversion.
    const std::vector<Render::VideoFrameFormat> supported = {
        {0, P::BT709, T::IEC61966_2_1}, {0, P::BT709, T::BT709}, {0, P::SMPTE_EG432, T::IEC61966_2_1},
        {0, P::BT2020, T::BT709}, {0, P::BT2020, T::BT2020_10}, {0, P::BT2020, T::BT2020_12},
        {0, P::SMPTE_RP431, T::Gamma26}, {0, P::SMPTE_EG432, T::Gamma26}, {0, P::BT2020, T::ARIB_STD_B67},
        {0, P::SMPTE_EG432, T::SMPTE_ST2084}, {0, P::BT2020, T::SMPTE_ST2084}};
    const struct {
        const char* what;
        VideoColorCharacteristics colour;
        bool asReceived;
    } cases[] = {
        {"BT.709", Colour(P::BT709, T::BT709, M::BT709), true},
        {"BT.709 with the SMPTE 240M matrix", Colour(P::BT709, T::BT709, M::SMPTE_ST240), false},
        {"sRGB planes in GBR order", Colour(P::BT709, T::IEC61966_2_1, M::Identity), true},
        {"BT.601 625", Colour(P::BT709, T::BT709, M::BT601), true},
        {"SMPTE 170M matrix", Colour(P::BT709, T::BT709, M::SMPTE_ST170), true},
        {"BT.2100 PQ", Colour(P::BT2020, T::SMPTE_ST2084, M::BT2020_NCL), true},
        {"BT.2100 PQ, constant luminance", Colour(P::BT2020, T::SMPTE_ST2084, M::BT2020_CL), false},
        {"BT.2100 HLG", Colour(P::BT2020, T::ARIB_STD_B67, M::BT2020_NCL), true},
        {"PAL primaries, not listed", Colour(P::BT470BG, T::SMPTE_ST170, M::BT601), false},
        {"unspecified", Colour(P::Unspecified, T::Unspecified, M::Unspecified), false},
        {"BT.709 primaries with PQ, not listed", Colour(P::BT709, T::SMPTE_ST2084, M::BT709), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VideoFrameController::IsShownAsReceived(c.colour, supported), c.asReceived);
    }

    // The target: the best format's primaries and transfer, their matrix, limited range, no metadata.
    const struct {
        Render::VideoFrameFormat best;
        M matrix;
    } targets[] = {{{10, P::BT2020, T::SMPTE_ST2084}, M::BT2020_NCL}, {{8, P::BT709, T::BT709}, M::BT709}};
    for (const auto& t : targets) {
        const VideoColorCharacteristics target = VideoFrameController::GetConversionTarget(t.best);
        EXPECT_EQ(target.colorSpacePrimaries, t.best.colorPrimaries);
        EXPECT_EQ(target.transferCharacteristic, t.best.transferCharacteristic);
        EXPECT_EQ(target.lumaChromaMatrix, t.matrix);
        EXPECT_EQ(target.videoRange, VideoRange::Limited);
        EXPECT_FALSE(target.hdrMetadata);
    }
}

TEST(VideoFrameControllerConversion, ConvertsOnItsThreadAndLogsOncePerPair)
{
    Logger::SetFileLogLevel(Logger::Debug);
    TableRenderHost host;
    // The room starts the frame transformer's pool (VideoRoom::Init), not the first view.
    VideoFrameTransformer::DestroyThreadPool();
    VideoFrameController view;
    EXPECT_EQ(VideoFrameTransformer::GetThreadPool(), nullptr);
    VideoFrameTransformer::CreateThreadPool();
    view.SetVulkanWindow(&host, false);
    const VideoColorCharacteristics pal = Colour(P::BT470BG, T::SMPTE_ST170, M::BT601);
    const VideoColorCharacteristics ntsc = Colour(P::SMPTE_ST170, T::SMPTE_ST170, M::SMPTE_ST170);
    const std::string line = "Using CPU to convert color from [";
    const int before = Halvoren::Test::CountLogLines(line);
    int64_t timestamp = 0;
    for (const VideoColorCharacteristics& colour : {pal, pal, pal, ntsc, ntsc, VideoColorCharacteristics::BT709()}) {
        view.SetCurrentFrame(Frame(++timestamp, colour));
        const auto info = NextProcessed(view);
        ASSERT_TRUE(info && info->frame);
        EXPECT_EQ(info->bitDepth, 8);
        EXPECT_EQ(info->colorCharacteristics, colour); // as received
        EXPECT_EQ(info->frame->colorCharacteristics.colorSpacePrimaries, P::BT709);
        EXPECT_EQ(info->frame->width, 64);
    }
    // The two unsupported colours once each; BT.709 passes without conversion.
    EXPECT_EQ(Halvoren::Test::CountLogLines(line) - before, 2);
    VideoFrameTransformer::DestroyThreadPool();
}

TEST(VideoFrameControllerConversion, QueuesKeepTwoInAndThreeProcessedDroppingTheOldest)
{
    TableRenderHost host;
    VideoFrameController view;
    view.SetVulkanWindow(&host, false);
    auto timestampOf = [](const std::optional<VideoFrameController::FrameInfo>& info) {
        return info && info->frame ? info->frame->timestamp : -100;
    };

    // Frame 1 is held in the window's format query; 2, 3 and 4 wait, and 2 makes room for 4.
    host.CloseGate();
    view.SetCurrentFrame(Frame(1));
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return host.QueriesStarted() == 1; }));
    for (int64_t t : {2, 3, 4})
        view.SetCurrentFrame(Frame(t));
    host.OpenGate();
    for (int64_t expected : {1, 3, 4})
        EXPECT_EQ(timestampOf(NextProcessed(view)), expected);

    // Four processed, none taken: the oldest goes. Each query that starts proves the frame before it
    // reached the processed queue.
    int queries = host.QueriesStarted();
    for (int64_t t : {5, 6, 7, 8}) {
        view.SetCurrentFrame(Frame(t));
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return host.QueriesStarted() == queries + 1; }));
        ++queries;
    }
    host.CloseGate();
    view.SetCurrentFrame(Frame(9));
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return host.QueriesStarted() == queries + 1; }));
    for (int64_t expected : {6, 7, 8})
        EXPECT_EQ(timestampOf(view.ConsumeProcessedFrame()), expected);
    EXPECT_FALSE(view.ConsumeProcessedFrame());
    host.OpenGate();
    EXPECT_EQ(timestampOf(NextProcessed(view)), 9);
}

// The same buffer handed in again (a tile given its stream's latest picture, and then the same picture
// by its queued delivery) is converted once; after another buffer it is converted again.
TEST(VideoFrameControllerConversion, AFrameHandedInAgainIsConvertedOnce)
{
    TableRenderHost host;
    VideoFrameController view;
    const auto first = Frame(1), second = Frame(2);
    view.SetVulkanWindow(&host, false);
    view.SetCurrentFrame(first);
    ASSERT_TRUE(NextProcessed(view));
    view.SetCurrentFrame(first);
    view.SetCurrentFrame(second);
    const auto next = NextProcessed(view);
    ASSERT_TRUE(next && next->frame);
    EXPECT_EQ(next->frame->timestamp, 2);
    view.SetCurrentFrame(first);
    const auto last = NextProcessed(view);
    ASSERT_TRUE(last && last->frame);
    EXPECT_EQ(last->frame->timestamp, 1);
    Halvoren::Test::WaitFor([] { return false; }, 50);
    EXPECT_FALSE(view.ConsumeProcessedFrame());
}

// The window draws only when asked: each converted frame asks it, on the GUI thread, and frames
// converted before the GUI thread heard of the first ask once. A view going while its thread hands
// frames over asks nothing afterwards.
TEST(VideoFrameControllerWindow, ConvertedFramesAskTheWindowForAFrameOnItsThread)
{
    TableRenderHost host;
    auto view = std::make_unique<VideoFrameController>();
    view->SetVulkanWindow(&host, false);
    for (int64_t t : {1, 2, 3}) {
        const int before = host.frameRequests;
        view->SetCurrentFrame(Frame(t));
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return host.frameRequests == before + 1; }));
        EXPECT_TRUE(view->ConsumeProcessedFrame());
    }

    // Two converted while the GUI thread is busy: one ask.
    const int before = host.frameRequests;
    host.CloseGate();
    view->SetCurrentFrame(Frame(4));
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return host.QueriesStarted() > 0; }));
    view->SetCurrentFrame(Frame(5));
    host.OpenGate();
    // The GUI thread busy (no events) until both are converted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (view->GetProcessedFrameCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(view->GetProcessedFrameCount(), 2u);
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return host.frameRequests > before; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.frameRequests, before + 1);
    EXPECT_EQ(host.foreignFrameRequests, 0);

    // Gone while its thread still hands frames over: what it had posted goes with it.
    for (int64_t t = 6; t < 40; ++t)
        view->SetCurrentFrame(Frame(t));
    view.reset();
    const int afterReset = host.frameRequests;
    Halvoren::Test::WaitFor([] { return false; }, 100);
    EXPECT_EQ(host.frameRequests, afterReset);
    EXPECT_EQ(host.foreignFrameRequests, 0);
}

TEST(VideoFrameControllerWindow, NullAndVanishedWindowsAreGuarded)
{
    VideoFrameController view;
    view.SetVulkanWindow(nullptr, false);
    EXPECT_TRUE(view.IsToneMappingEnabled());
    EXPECT_TRUE(view.GetRenderer());

    // A window that renders HDR with reference headroom starts with tone mapping off.
    auto host = std::make_unique<TableRenderHost>();
    host->hdrReferenceRendering = true;
    view.SetVulkanWindow(host.get(), true);
    EXPECT_FALSE(view.IsToneMappingEnabled());
    EXPECT_TRUE(view.IsRenderSettingsController());

    // Once the window is gone, frames pass as received.
    host.reset();
    const VideoColorCharacteristics pal = Colour(P::BT470BG, T::SMPTE_ST170, M::BT601);
    view.SetCurrentFrame(Frame(1, pal));
    const auto info = NextProcessed(view);
    ASSERT_TRUE(info && info->frame);
    EXPECT_EQ(info->frame->colorCharacteristics, pal);
}

TEST(VideoFrameControllerProperties, SourceSignalsOnlyOnChange)
{
    VideoFrameController view;
    QSignalSpy width(&view, &VideoFrameController::SourceWidthChanged);
    QSignalSpy aspect(&view, &VideoFrameController::AspectRatioChanged);
    QSignalSpy colour(&view, &VideoFrameController::SourceColorCharacteristicsChanged);
    QSignalSpy toneMapping(&view, &VideoFrameController::ToneMappingAvailableChanged);
    QSignalSpy available(&view, &VideoFrameController::FrameAvailableChanged);
    QSignalSpy format(&view, &VideoFrameController::SourceFormatChanged);

    view.SetCurrentFrame(Frame(1, {}, 1920, 1080));
    view.SetCurrentFrame(Frame(2, {}, 1920, 1080));
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(aspect.count(), 2); // width and height each announce it
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(format.count(), 1);
    EXPECT_EQ(available.count(), 1);
    EXPECT_TRUE(view.IsFrameAvailable());
    EXPECT_EQ(view.GetSourceFormat(), kPixelFormatYUV8_420);

    view.SetCurrentFrame(nullptr);
    view.SetCurrentFrame(nullptr);
    EXPECT_EQ(available.count(), 2);
    EXPECT_FALSE(view.IsFrameAvailable());
    EXPECT_EQ(view.GetSourceWidth(), 1920);

    const VideoColorCharacteristics pq = Colour(P::BT2020, T::SMPTE_ST2084, M::BT2020_NCL);
    const VideoColorCharacteristics hlg = Colour(P::BT2020, T::ARIB_STD_B67, M::BT2020_NCL);
    view.SetSourceColorCharacteristics(pq);
    EXPECT_TRUE(view.IsToneMappingAvailable());
    view.SetSourceColorCharacteristics(hlg);
    EXPECT_FALSE(view.IsToneMappingAvailable());
    EXPECT_EQ(toneMapping.count(), 3);
}

TEST(VideoFrameControllerProperties, ZOrderIsClamped)
{
    VideoFrameController view;
    QSignalSpy changed(&view, &VideoFrameController::ZOrderChanged);
    const struct {
        int set, stored, emitted;
    } cases[] = {{5, 2, 1}, {2, 2, 1}, {-1, 0, 2}, {1, 1, 3}};
    for (const auto& c : cases) {
        view.SetZOrder(c.set);
        EXPECT_EQ(view.GetZOrder(), c.stored) << c.set;
        EXPECT_EQ(changed.count(), c.emitted) << c.set;
    }
}

TEST(VideoFrameControllerProperties, AspectRatioTable)
{
    const struct {
        int width, height;
        double ratio;
        bool valid;
    } cases[] = {
        {1920, 1080, 16.0 / 9.0, true}, {1440, 1080, 4.0 / 3.0, true}, {1080, 1920, 16.0 / 9.0, false},
        {2560, 1080, 16.0 / 9.0, false}, {1280, 0, 16.0 / 9.0, false}, {0, 0, 16.0 / 9.0, false},
        {1600, 1080, 1600.0 / 1080.0, true},
    };
    for (const auto& c : cases) {
        VideoFrameController view;
        view.SetSourceWidth(c.width);
        view.SetSourceHeight(c.height);
        EXPECT_DOUBLE_EQ(view.GetAspectRatio(), c.ratio) << c.width << "x" << c.height;
        EXPECT_EQ(view.IsAspectRatioValid(), c.valid) << c.width << "x" << c.height;
    }
}

TEST(VideoFrameControllerLifetime, AnIdleViewsThreadEndsWithTheView)
{
    { VideoFrameController warmUp; } // pools the transformer starts stay for the process
    const int before = ThreadCount();
    auto view = std::make_unique<VideoFrameController>();
    EXPECT_EQ(ThreadCount(), before + 1);
    view.reset();
    EXPECT_EQ(ThreadCount(), before);
}
