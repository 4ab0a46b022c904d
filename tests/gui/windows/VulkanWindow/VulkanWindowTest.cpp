// The video window on Xvfb and lavapipe with validation and synchronisation checks (any message fails):
// the frame's hook order, one-shot transfers, the QML scene over a known video layer read back from the X
// server, swap-chain rebuilds, a lost device, and a scene changing every frame with three images in flight.
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/HookRecorder.h"
#include "support/gui/VulkanValidation.h"
#include "support/gui/WindowImage.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

constexpr std::array<float, 4> kVideo{0.2f, 0.4f, 0.6f, 1.0f};

// RGB of one pixel of the window as the X server shows it, 0..1.
std::array<double, 3> ReadWindowPixel(WId window, int x, int y)
{
    const QColor colour = ReadWindowImage(window, QRect(x, y, 1, 1)).pixelColor(0, 0);
    return {colour.redF(), colour.greenF(), colour.blueF()};
}

// A window whose swap-chain build or recording fails a given number of times.
class FailingWindow : public VulkanWindow {
public:
    using VulkanWindow::VulkanWindow;
    int failedPasses = 0;
    int failedRecordings = 0;

protected:
    bool CreateDefaultRenderPass() override
    {
        return failedPasses-- > 0 ? false : VulkanWindow::CreateDefaultRenderPass();
    }
    void BuildCommandBuffers(uint32_t imageIndex) override
    {
        if (failedRecordings-- <= 0)
            VulkanWindow::BuildCommandBuffers(imageIndex);
    }
};

class VulkanWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Logger::SetConsoleLogLevel(Logger::Debug); // turns the validation layer on
        context = Render::VulkanContext::GetContext(0);
        ASSERT_TRUE(context->GetInstance()->layers().contains("VK_LAYER_KHRONOS_validation"));
        VulkanValidation::Install(context->GetInstance());
        window = std::make_unique<FailingWindow>(QUrl::fromLocalFile(HALVOREN_WINDOW_SCENE));
        recorder = std::make_unique<HookRecorder>(*window);
        recorder->SetLayerFill(0, kVideo);
        QObject::connect(window.get(), &VulkanWindow::QmlReady, recorder.get(), [this] { recorder->calls << "QmlReady"; });
        window->resize(64, 48);
        window->show();
    }
    void TearDown() override
    {
        recorder.reset();
        window.reset();
        context.reset();
        Render::VulkanContext::DestroyAllContexts();
        for (const std::string& message : VulkanValidation::Take())
            ADD_FAILURE() << message;
    }
    int Frames() const { return int(recorder->calls.filter(QRegularExpression("^WillRender")).size()); }
    // Asks for frames until n more were drawn (a window draws only when asked).
    bool RunFrames(int n)
    {
        const int target = Frames() + n;
        return WaitFor([&] {
            window->RequestFrame();
            return Frames() >= target;
        });
    }

    std::shared_ptr<Render::VulkanContext> context;
    std::unique_ptr<FailingWindow> window;
    std::unique_ptr<HookRecorder> recorder;
};

} // namespace

TEST_F(VulkanWindowTest, HookOrderAndQmlOverVideo)
{
    ASSERT_TRUE(RunFrames(1));
    ASSERT_GE(recorder->calls.size(), 8);
    const QStringList first = recorder->calls.mid(0, 8);
    const QString image = first[2].section(' ', 1, 1);
    EXPECT_EQ(first, QStringList({"QmlReady", "WillRecreate", "WillRender " + image + " updated", "transfer " + image,
                                  "z 0", "z 1", "z 2", "gui " + image}));
    EXPECT_EQ(window->GetSwapChainCount(), 3u); // lavapipe's minimum
    EXPECT_EQ(window->GetSurfaceFormat().colorSpace, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);

    // One-shot uploads go once; an image index beyond the chain is ignored.
    window->RequestRenderPassRecording(99);
    auto device = window->GetDevice();
    VkCommandBuffer oneShot = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, device->transferCommandPool, true);
    device->deviceFunctions->vkEndCommandBuffer(oneShot);
    window->AddToTransferQueueBeforeRender(oneShot, 0);
    ASSERT_TRUE(RunFrames(6));

    ASSERT_TRUE(WaitFor([&] { return window->GetOffscreenRenderer()->GetSceneRenderCount() > 0; }));
    ASSERT_TRUE(RunFrames(4));
    const double half = 128.0 / 255;
    const struct {
        const char* name;
        int x, y;
        std::array<double, 3> expected;
    } probes[] = {
        {"half-transparent white, premultiplied over", 4, 4,
         {half + kVideo[0] * (1 - half), half + kVideo[1] * (1 - half), half + kVideo[2] * (1 - half)}},
        {"transparent: the video shows", 40, 30, {kVideo[0], kVideo[1], kVideo[2]}},
        {"bottom-left stays bottom-left", 2, 45, {1, 0, 0}},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        const auto rgb = ReadWindowPixel(window->winId(), p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], p.expected[c], 2.0 / 255) << c;
    }
    device->deviceFunctions->vkDeviceWaitIdle(device->logicalDevice);
    device->deviceFunctions->vkFreeCommandBuffers(device->logicalDevice, device->transferCommandPool, 1, &oneShot);
}

// The event loop runs while the GPU draws: Render returns with its frame submitted, the loop presents it
// once drawn and the frames go on; a frame still drawing when a new one starts, the chain is rebuilt or the
// window goes is presented first (the synchronisation checks fail otherwise).
TEST_F(VulkanWindowTest, RenderReturnsBeforeItsFrameIsDrawnAndTheLoopPresentsIt)
{
    ASSERT_TRUE(RunFrames(3));
    window->Render();
    EXPECT_TRUE(window->HasSubmittedFrame());
    ASSERT_TRUE(WaitFor([&] { return !window->HasSubmittedFrame(); }));
    ASSERT_TRUE(RunFrames(3));

    window->Render();
    window->Render();
    EXPECT_TRUE(window->HasSubmittedFrame());
    window->resize(72, 54);
    ASSERT_TRUE(WaitFor([&] { return window->GetSwapChainExtent().width == 72; }));
    ASSERT_TRUE(RunFrames(3));

    window->Render();
    ASSERT_TRUE(window->HasSubmittedFrame());
    recorder.reset();
    window.reset();
}

TEST_F(VulkanWindowTest, OneRecreatePerResizeAndRebuildAfterDeviceLoss)
{
    ASSERT_TRUE(RunFrames(3));
    const uint32_t created = window->GetSwapChainCreationCount();
    EXPECT_EQ(created, 1u);
    window->resize(80, 60);
    ASSERT_TRUE(WaitFor([&] { return window->GetSwapChainExtent().width == 80; }));
    ASSERT_TRUE(RunFrames(5));
    EXPECT_EQ(window->GetSwapChainCreationCount(), created + 1);

    const auto before = window->GetDevice();
    recorder->calls.clear();
    EXPECT_TRUE(window->CheckDeviceLost(VK_ERROR_DEVICE_LOST));
    EXPECT_NE(window->GetDevice(), before);
    ASSERT_TRUE(RunFrames(3));
    EXPECT_EQ(recorder->calls.first(), "QmlReady");
    EXPECT_TRUE(window->HasSwapChain());
    EXPECT_TRUE(window->IsQmlReady());
}

// A renderer told isRenderPassUpdated reads the shape of the chain just built, the one it records into.
TEST_F(VulkanWindowTest, RenderersSeeTheNewChainsShapeInItsFirstFrame)
{
    QStringList shapes;
    QObject::connect(window->GetRenderHooks(), &RenderHooks::WillRender, recorder.get(),
                     [&](uint32_t, bool updated) {
                         if (!updated)
                             return;
                         const VkExtent2D extent = window->GetSwapChainExtent();
                         shapes << QStringLiteral("%1x%2 %3 images at %4")
                                       .arg(extent.width)
                                       .arg(extent.height)
                                       .arg(window->GetSwapChainCount())
                                       .arg(window->GetDevicePixelRatio());
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(RunFrames(3));
    window->resize(80, 60);
    ASSERT_TRUE(WaitFor([&] {
        window->RequestFrame();
        return shapes.size() >= 2;
    }));
    const qreal ratio = window->devicePixelRatio();
    const auto shape = [&](int w, int h) {
        return QStringLiteral("%1x%2 3 images at %3").arg(std::lround(w * ratio)).arg(std::lround(h * ratio)).arg(ratio);
    };
    EXPECT_EQ(shapes, QStringList({shape(64, 48), shape(80, 60)}));
}

// lavapipe on Xvfb offers SDR sRGB 8-bit only: a wide-gamut HDR wish, and the way back, keep the chain
// (a rebuild would wait for the device and make the same one) and frames go on.
TEST_F(VulkanWindowTest, WishTheSurfaceCannotMeetKeepsTheChain)
{
    ASSERT_TRUE(RunFrames(3));
    const uint32_t created = window->GetSwapChainCreationCount();
    const VkSurfaceFormatKHR format = window->GetSurfaceFormat();
    WindowRenderSettings hdr;
    hdr.bitDepth = 10;
    hdr.colorCharacteristics.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    hdr.colorCharacteristics.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    for (const WindowRenderSettings& wish : {hdr, WindowRenderSettings{}}) {
        window->UpdatePreferredRenderSettings(nullptr, wish);
        ASSERT_TRUE(RunFrames(3));
        EXPECT_EQ(window->GetSwapChainCreationCount(), created);
        EXPECT_EQ(window->GetSurfaceFormat().format, format.format);
        EXPECT_EQ(window->GetSurfaceFormat().colorSpace, format.colorSpace);
    }
}

TEST_F(VulkanWindowTest, UnchangedSceneRendersNoQmlAndAChangingOneEveryFrame)
{
    ASSERT_TRUE(WaitFor([&] { return window->GetOffscreenRenderer()->GetSceneRenderCount() > 0; }));
    ASSERT_TRUE(RunFrames(3));
    uint64_t renders = window->GetOffscreenRenderer()->GetSceneRenderCount();
    ASSERT_TRUE(RunFrames(10));
    EXPECT_EQ(window->GetOffscreenRenderer()->GetSceneRenderCount(), renders);

    // Three images in flight while Qt draws into the texture the earlier frames sample.
    window->GetRootItem().lock()->setProperty("animate", true);
    renders = window->GetOffscreenRenderer()->GetSceneRenderCount();
    ASSERT_TRUE(RunFrames(30));
    EXPECT_GE(window->GetOffscreenRenderer()->GetSceneRenderCount(), renders + 10);
    EXPECT_EQ(window->GetSwapChainCount(), 3u);
}

TEST_F(VulkanWindowTest, NonFiniteSDRLuminanceIsRefused)
{
    ASSERT_TRUE(RunFrames(1));
    window->SetSDRLuminance(203.0f);
    for (float refused : {std::nanf(""), INFINITY, 0.0f, -1.0f}) {
        window->SetSDRLuminance(refused);
        EXPECT_EQ(window->GetSDRLuminance(), 203.0f) << refused;
    }
}

// Failed creations never leave null handles in use: the frame ends, and the next one builds again.
TEST_F(VulkanWindowTest, FailedBuildOrRecordingEndsTheFrameAndRetries)
{
    const struct {
        const char* name;
        int passes, recordings;
    } cases[] = {{"render pass", 2, 0}, {"recording", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->failedPasses = c.passes;
        window->failedRecordings = c.recordings;
        recorder->calls.clear();
        window->RequestRenderPassRecording(-1);
        window->resize(window->width() + 8, window->height()); // a new chain
        ASSERT_TRUE(WaitFor([&] { return window->failedPasses < 0 && window->failedRecordings < 0; }));
        ASSERT_TRUE(RunFrames(3));
        EXPECT_TRUE(window->HasSwapChain());
        EXPECT_TRUE(recorder->calls.contains("z 2"));
    }
}

// Without uploads nothing is submitted on the transfer queue, and the draw waits for the acquired image
// itself: waiting on the uploads' semaphore then would wait for ever (the checks report it).
TEST_F(VulkanWindowTest, WithoutUploadsTheDrawWaitsOnTheImage)
{
    recorder = std::make_unique<HookRecorder>(*window, false);
    window->RequestRenderPassRecording(-1);
    ASSERT_TRUE(RunFrames(6));
    EXPECT_TRUE(recorder->calls.filter("transfer").isEmpty());
    EXPECT_TRUE(recorder->calls.contains("z 0"));
}

// Run with two monitors of pixel ratios 1 and 2 (see the test list); skipped on a plain screen.
TEST_F(VulkanWindowTest, OneRecreatePerPixelRatioChange)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2 || screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio())
        GTEST_SKIP() << "needs two screens of different pixel ratios";
    ASSERT_TRUE(RunFrames(3));
    const uint32_t created = window->GetSwapChainCreationCount();
    const qreal ratio = window->devicePixelRatio();
    window->setPosition(screens[1]->geometry().topLeft() + QPoint(8, 8));
    ASSERT_TRUE(WaitFor([&] { return window->devicePixelRatio() != ratio; }));
    ASSERT_TRUE(RunFrames(5));
    EXPECT_EQ(window->GetSwapChainCreationCount(), created + 1);
    EXPECT_EQ(window->GetSwapChainExtent().width, uint32_t(std::lround(window->width() * window->devicePixelRatio())));
}
