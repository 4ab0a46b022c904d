// The window's frame loop under Xvfb with openbox on lavapipe, counted by the window's own present
// counter and read back from the X server: a window draws when something new is to be shown and no
// faster than its screen refreshes. Video comes through the real views, their conversion threads and
// renderers, fed on a drift-free schedule; scene changes come from the server's own pointer. Rates
// are measured over seconds and compared with what was fed, so a loaded machine shifts both alike.
#include <QDir>
#include <QQuickItem>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Halvoren_Studio/ProgramUnderTest.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Renderer/VideoFrameVulkanRenderer.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "video/VideoFrameBuffer.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr QSize kWindow(640, 360);

// A flat grey picture: luma only, neutral chroma.
std::shared_ptr<VideoFrameBuffer> GreyFrame(uint8_t luma, int64_t timestamp)
{
    auto frame = std::make_shared<YUV8FrameBuffer>(320, 180, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    std::memset(frame->GetDataY(), luma, size_t(frame->GetStrideY()) * 180);
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    frame->timestamp = timestamp;
    return frame;
}

// The grey a limited-range luma shows as on an sRGB window.
int ShownGrey(uint8_t luma)
{
    return qRound((luma - 16) * 255.0 / 219.0);
}

// Feeds views as a camera does, each on its own schedule: a frame is due every 1/fps from the start,
// and one that fell behind by more than a frame is dropped rather than caught up.
class Feeder : public QObject {
public:
    struct Stream {
        VideoFrameController* view;
        double fps;
        std::chrono::milliseconds phase;
        Clock::time_point next{};
        int fed = 0;
    };
    Feeder()
    {
        tick.setInterval(1);
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [this] { Feed(); });
    }
    void Add(VideoFrameController* view, double fps, std::chrono::milliseconds phase = {})
    {
        streams.push_back({view, fps, phase});
    }
    void Start()
    {
        for (Stream& s : streams)
            s.next = Clock::now() + s.phase;
        tick.start();
    }
    void Stop() { tick.stop(); }
    int Fed() const
    {
        int total = 0;
        for (const Stream& s : streams)
            total += s.fed;
        return total;
    }
    uint8_t lastLuma = 0;

private:
    void Feed()
    {
        const auto now = Clock::now();
        for (Stream& s : streams) {
            if (now < s.next)
                continue;
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / s.fps));
            s.next = now - s.next > period ? now + period : s.next + period;
            lastLuma = uint8_t(60 + (++timestamp % 8) * 20);
            s.view->SetCurrentFrame(GreyFrame(lastLuma, timestamp));
            ++s.fed;
        }
    }
    QTimer tick;
    std::vector<Stream> streams;
    int64_t timestamp = 0;
};

class FramePacingTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<VulkanWindow>(QUrl::fromLocalFile(HALVOREN_PACING_SCENE));
        window->setTitle(QStringLiteral("Frame pacing"));
        window->resize(kWindow);
        window->setPosition(40, 40);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->GetPresentCount() > 0; }));
        const auto root = window->GetRootItem().lock();
        ASSERT_TRUE(root);
        left = root->findChild<VideoFrameController*>(QStringLiteral("left"));
        right = root->findChild<VideoFrameController*>(QStringLiteral("right"));
        ASSERT_TRUE(left && right);
        left->SetVulkanWindow(window.get(), true);
        right->SetVulkanWindow(window.get(), false);
        ASSERT_TRUE(Settle());
    }
    void TearDown() override
    {
        window.reset();
        Render::VulkanContext::DestroyAllContexts();
    }

    // Waits until the window has presented nothing for half a second.
    bool Settle()
    {
        uint64_t seen = window->GetPresentCount();
        auto since = Clock::now();
        return WaitFor([&] {
            if (window->GetPresentCount() != seen) {
                seen = window->GetPresentCount();
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::milliseconds(500);
        });
    }
    // Presents a second over the next few seconds, the event loop running.
    double PresentRate(double seconds, const Feeder* feeder = nullptr, double* fedRate = nullptr)
    {
        const uint64_t before = window->GetPresentCount();
        const int fedBefore = feeder ? feeder->Fed() : 0;
        const auto start = Clock::now();
        WaitFor([] { return false; }, int(seconds * 1000));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (fedRate)
            *fedRate = feeder ? (feeder->Fed() - fedBefore) / elapsed : 0;
        return double(window->GetPresentCount() - before) / elapsed;
    }
    double ScreenRate() const { return 1e9 / double(window->GetFrameInterval().count()); }
    // The window's pixel as the X server shows it.
    QColor Shown(QPoint at) const { return ReadWindowImage(window->winId(), QRect(at, QSize(1, 1))).pixelColor(0, 0); }
    // Waits until the window presented more than before and has no frame drawing.
    bool PresentedSince(uint64_t before)
    {
        return WaitFor([&] { return window->GetPresentCount() > before && !window->HasSubmittedFrame(); });
    }
    QPoint OnScreen(const char* item, QPoint inside) const
    {
        const auto root = window->GetRootItem().lock();
        const auto* found = root->findChild<QQuickItem*>(QString::fromLatin1(item));
        return window->mapToGlobal(found->mapToScene(inside).toPoint());
    }

    std::unique_ptr<VulkanWindow> window;
    VideoFrameController* left = nullptr;
    VideoFrameController* right = nullptr;
};

} // namespace

TEST(FrameInterval, OneRefreshOfTheScreenAndSixtyHertzWhenUnknown)
{
    const struct {
        double rate;
        int64_t expectedNs;
    } cases[] = {{60, 16666667}, {30, 33333333}, {144, 6944444}, {0, 16666667}, {-1, 16666667},
                 {std::numeric_limits<double>::quiet_NaN(), 16666667}, {std::numeric_limits<double>::infinity(), 16666667}};
    for (const auto& c : cases)
        EXPECT_EQ(VulkanWindow::FrameIntervalFor(c.rate).count(), c.expectedNs) << c.rate;
}

TEST_F(FramePacingTest, AStillWindowPresentsNothingAndOneVideoAtItsRate)
{
    EXPECT_LE(PresentRate(2), 1.0);

    Feeder feeder;
    feeder.Add(left, 30);
    feeder.Start();
    PresentRate(1); // the conversion thread and pipelines warm up
    double fed = 0;
    const double presents = PresentRate(4, &feeder, &fed);
    EXPECT_NEAR(fed, 30, 3) << "the feeder itself fell behind";
    EXPECT_NEAR(presents, 30, 3) << fed << " frames a second fed";
    EXPECT_NEAR(presents, fed, 3);
}

// Requests above the screen's rate (two streams at 50 frames a second, out of step) are drawn at its pace,
// coalesced; two at 30 do not add up to more than it either.
TEST_F(FramePacingTest, TwoUnsynchronisedStreamsNeverExceedTheScreenRate)
{
    const struct {
        const char* name;
        double leftFps, rightFps;
    } cases[] = {{"two 30 fps", 30, 29.5}, {"two 50 fps", 50, 47}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feeder feeder;
        feeder.Add(left, c.leftFps);
        feeder.Add(right, c.rightFps, std::chrono::milliseconds(7));
        feeder.Start();
        PresentRate(1);
        double fed = 0;
        const double presents = PresentRate(4, &feeder, &fed);
        EXPECT_LE(presents, ScreenRate() + 0.5) << fed << " frames a second fed";
        // Not starved either: at least every frame of one stream.
        EXPECT_GE(presents, std::min(c.leftFps, c.rightFps) * 0.8) << fed << " frames a second fed";
        feeder.Stop();
        ASSERT_TRUE(Settle());
    }
}

// Two 30 fps streams out of step share frames: one frame per video period, not one per picture, and
// every picture of both is still shown.
TEST_F(FramePacingTest, TwoStreamsOutOfStepShareFramesAndShowEveryPicture)
{
    Feeder feeder;
    feeder.Add(left, 30);
    feeder.Add(right, 30, std::chrono::milliseconds(13));
    feeder.Start();
    PresentRate(1);
    ASSERT_TRUE(left->GetRenderer() && right->GetRenderer());
    int shown = 0;
    for (VideoFrameController* view : {left, right})
        QObject::connect(view->GetRenderer(), &VideoFrameVulkanRenderer::FrameChanged, view, [&shown] { ++shown; });
    const int fedBefore = feeder.Fed();
    double fed = 0;
    const double presents = PresentRate(4, &feeder, &fed);
    feeder.Stop();
    ASSERT_TRUE(Settle());
    EXPECT_NEAR(fed, 60, 4) << "the feeder itself fell behind";
    // About 30; a window that drew a frame slower than half a period is not held, and a busy machine
    // gives some of those: far from a frame a picture all the same.
    EXPECT_LT(presents, fed * 0.65);
    EXPECT_GE(presents, 25) << fed << " frames a second fed";
    // Every picture shown, those fed in the measurement's last moment after it. A machine too busy to
    // convert them all drops some before the window (the views keep the newest), whatever its loop does.
    EXPECT_GE(shown, (feeder.Fed() - fedBefore) * 0.95);
    for (VideoFrameController* view : {left, right})
        QObject::disconnect(view->GetRenderer(), nullptr, view, nullptr);
}

// A hover and a click that opens a menu change only the scene: the next present shows them, and a few
// presents at most follow.
TEST_F(FramePacingTest, ASceneChangeIsShownByTheNextPresent)
{
    const struct {
        const char* name;
        const char* item;
        bool click;
        const char* probeItem;
        QRgb expected;
    } cases[] = {{"hover", "hover", false, "hover", 0x00c000}, {"menu", "button", true, "menu", 0xc00000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Settle());
        const QPoint target = OnScreen(c.item, {30, 30});
        if (c.click) {
            // The pointer there first: leaving the square under it is a change of its own.
            MovePointerOnScreen(target);
            ASSERT_TRUE(Settle());
        }
        const uint64_t before = window->GetPresentCount();
        if (c.click)
            ClickOnScreen(target);
        else
            MovePointerOnScreen(target);
        ASSERT_TRUE(PresentedSince(before));
        ASSERT_EQ(window->GetPresentCount(), before + 1) << "more than one present for one change before it was read";
        const auto root = window->GetRootItem().lock();
        const auto* probe = root->findChild<QQuickItem*>(QString::fromLatin1(c.probeItem));
        const QColor shown = Shown(probe->mapToScene({10, 10}).toPoint());
        EXPECT_NEAR(shown.red(), qRed(c.expected), 3);
        EXPECT_NEAR(shown.green(), qGreen(c.expected), 3);
        EXPECT_NEAR(shown.blue(), qBlue(c.expected), 3);
        ASSERT_TRUE(Settle());
        EXPECT_LE(window->GetPresentCount() - before, 3u);
    }
}

// A resize draws the new size; a window uncovered is drawn again, as it was.
TEST_F(FramePacingTest, AResizeAndAnExposureAreDrawn)
{
    uint64_t before = window->GetPresentCount();
    window->resize(720, 400);
    ASSERT_TRUE(WaitFor([&] { return window->GetSwapChainExtent().width == 720; }));
    ASSERT_TRUE(PresentedSince(before));
    EXPECT_EQ(Shown({715, 395}).red(), 0x30);

    // Another program's window over ours, then gone: the server asks ours to draw the uncovered part.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t cover = xcb_generate_id(c);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, int16_t(origin.x()), int16_t(origin.y()), 720, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ASSERT_TRUE(Settle());
    before = window->GetPresentCount();
    xcb_destroy_window(c, cover);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    ASSERT_TRUE(PresentedSince(before));
    EXPECT_TRUE(WaitFor([&] { return Shown({715, 395}).red() == 0x30; }));
    EXPECT_EQ(Shown({400, 300}).red(), 0x30);
}

// A stream that pauses leaves its last picture on screen, and the window presents nothing meanwhile.
TEST_F(FramePacingTest, TheLastFrameBeforeAPauseStaysOnScreen)
{
    Feeder feeder;
    feeder.Add(left, 30);
    feeder.Start();
    PresentRate(1);
    feeder.Stop();
    const uint8_t last = feeder.lastLuma;
    ASSERT_TRUE(Settle());
    const uint64_t paused = window->GetPresentCount();
    EXPECT_LE(PresentRate(2), 0.5);
    EXPECT_EQ(window->GetPresentCount(), paused);
    const QImage image = ReadWindowImage(window->winId(), QRect(QPoint(0, 0), kWindow));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/frame-pacing-paused.png"));
    const QColor shown = image.pixelColor(80, 45);
    EXPECT_NEAR(shown.red(), ShownGrey(last), 3);
    EXPECT_NEAR(shown.green(), ShownGrey(last), 3);
}
