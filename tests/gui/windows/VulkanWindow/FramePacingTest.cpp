// The window's frame loop under Xvfb with openbox on lavapipe, counted by the window's own present
// counter and read back from the X server: a window draws when something new is to be shown and no
// faster than its screen refreshes. Video comes through the real views, their conversion threads and
// renderers, fed on a drift-free schedule that waits for the window to take each picture; scene changes
// come from the server's own pointer. What is checked are counts (presents, pictures fed and shown) and
// the one bound a busy machine cannot break, the screen's rate; presents a second are the frame-loop
// benchmark's figure.
#include <QDir>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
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

// Feeds views as a camera does, each on its own schedule: a picture is due every 1/fps from the start,
// and one that fell behind by more than a picture is dropped rather than caught up. A view's next
// picture waits until the window took its last one (the renderer's FrameChanged): a busy machine then
// slows the feed instead of dropping pictures before the window, so the counts hold at any load.
class Feeder : public QObject {
public:
    struct Stream {
        VideoFrameController* view;
        double fps;
        std::chrono::milliseconds phase;
        Clock::time_point next{};
        int fed = 0;
        int shown = 0;
    };
    Feeder()
    {
        tick.setInterval(1);
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [this] { Feed(); });
    }
    void Add(VideoFrameController* view, double fps, std::chrono::milliseconds phase = {})
    {
        const size_t index = streams.size();
        streams.push_back({view, fps, phase});
        connect(view->GetRenderer(), &VideoFrameVulkanRenderer::FrameChanged, this, [this, index] { ++streams[index].shown; });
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
    int Fed(size_t stream) const { return streams[stream].fed; }
    size_t Streams() const { return streams.size(); }
    // Every picture fed was taken into a window frame.
    bool AllShown() const
    {
        return std::all_of(streams.begin(), streams.end(), [](const Stream& s) { return s.shown == s.fed; });
    }
    uint8_t lastLuma = 0;

private:
    void Feed()
    {
        const auto now = Clock::now();
        for (Stream& s : streams) {
            if (now < s.next || s.shown < s.fed)
                continue;
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / s.fps));
            s.next = now - s.next > period ? now + period : s.next + period;
            lastLuma = uint8_t(60 + (++timestamp % 8) * 20);
            s.view->SetCurrentFrame(GreyFrame(lastLuma, timestamp));
            ++s.fed;
        }
    }
    QTimer tick;
    std::deque<Stream> streams;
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
    // Presents over the next seconds, the event loop running.
    uint64_t PresentsOver(double seconds)
    {
        const uint64_t before = window->GetPresentCount();
        WaitFor([] { return false; }, int(seconds * 1000));
        return window->GetPresentCount() - before;
    }
    struct Fed {
        uint64_t presentsWhileFed = 0; // from the start until the last picture asked for was fed
        double seconds = 0;            // that span
        uint64_t presents = 0;         // until the window went still
        std::vector<int> pictures;     // each stream's, in that span
    };
    // Feeds until the feeder gave `pictures` more (or the wait's limit), stops it and waits until the
    // window took every picture and went still.
    Fed FeedAndSettle(Feeder& feeder, int pictures)
    {
        Fed result;
        const uint64_t before = window->GetPresentCount();
        std::vector<int> fedBefore;
        for (size_t i = 0; i < feeder.Streams(); ++i)
            fedBefore.push_back(feeder.Fed(i));
        const int totalBefore = feeder.Fed();
        const auto start = Clock::now();
        EXPECT_TRUE(WaitFor([&] { return feeder.Fed() >= totalBefore + pictures; }, 60000))
            << feeder.Fed() - totalBefore << " fed";
        feeder.Stop();
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        result.presentsWhileFed = window->GetPresentCount() - before;
        for (size_t i = 0; i < feeder.Streams(); ++i)
            result.pictures.push_back(feeder.Fed(i) - fedBefore[i]);
        EXPECT_TRUE(WaitFor([&] { return feeder.AllShown(); })) << "a picture fed was never drawn";
        EXPECT_TRUE(Settle());
        result.presents = window->GetPresentCount() - before;
        return result;
    }
    // Lets the views' conversion threads and pipelines warm up on a few pictures.
    void WarmUp(Feeder& feeder)
    {
        const int before = feeder.Fed();
        ASSERT_TRUE(WaitFor([&] { return feeder.Fed() >= before + 10; }));
    }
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
    EXPECT_LE(PresentsOver(2), 2u);

    // One present a picture: none drawn again for nothing, none left out.
    Feeder feeder;
    feeder.Add(left, 30);
    feeder.Start();
    ASSERT_NO_FATAL_FAILURE(WarmUp(feeder));
    const Fed fed = FeedAndSettle(feeder, 90);
    // The picture fed before the count may be presented within it.
    EXPECT_GE(fed.presents, uint64_t(fed.pictures[0]));
    EXPECT_LE(fed.presents, uint64_t(fed.pictures[0]) + 1);
}

// Requests above the screen's rate (two streams at 50 frames a second, out of step) are drawn at its pace,
// coalesced; two at 30 do not add up to more than it either. A frame starts no sooner than one refresh
// after the last, so a span holds at most its length in refreshes of presents and the one drawing when
// it began: a bound a busy machine, which only makes frames later, cannot break. Not starved either: a
// view hands over one picture a frame, and every picture of both is drawn.
TEST_F(FramePacingTest, TwoUnsynchronisedStreamsNeverExceedTheScreenRate)
{
    const struct {
        const char* name;
        double leftFps, rightFps;
    } cases[] = {{"two 30 fps", 30, 29.5}, {"two 50 fps", 50, 47}};
    const double refresh = std::chrono::duration<double>(window->GetFrameInterval()).count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feeder feeder;
        feeder.Add(left, c.leftFps);
        feeder.Add(right, c.rightFps, std::chrono::milliseconds(7));
        feeder.Start();
        ASSERT_NO_FATAL_FAILURE(WarmUp(feeder));
        const Fed fed = FeedAndSettle(feeder, 200);
        EXPECT_LE(fed.presentsWhileFed, uint64_t(fed.seconds / refresh) + 2) << fed.seconds << " s";
        EXPECT_GE(fed.presents, uint64_t(std::max(fed.pictures[0], fed.pictures[1])));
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
    ASSERT_NO_FATAL_FAILURE(WarmUp(feeder));
    const Fed fed = FeedAndSettle(feeder, 240);
    const int pictures = fed.pictures[0] + fed.pictures[1];
    // About one a period; a window that drew a frame slower than half a period is not held, and a busy
    // machine gives some of those: far from a frame a picture all the same.
    EXPECT_LT(fed.presents, uint64_t(pictures * 0.65)) << pictures << " pictures";
    EXPECT_GE(fed.presents, uint64_t(std::max(fed.pictures[0], fed.pictures[1])));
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
    ASSERT_NO_FATAL_FAILURE(WarmUp(feeder));
    feeder.Stop();
    const uint8_t last = feeder.lastLuma;
    ASSERT_TRUE(WaitFor([&] { return feeder.AllShown(); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PresentsOver(2), 0u);
    const QImage image = ReadWindowImage(window->winId(), QRect(QPoint(0, 0), kWindow));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/frame-pacing-paused.png"));
    const QColor shown = image.pixelColor(80, 45);
    EXPECT_NEAR(shown.red(), ShownGrey(last), 3);
    EXPECT_NEAR(shown.green(), ShownGrey(last), 3);
}
