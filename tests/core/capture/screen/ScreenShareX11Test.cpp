// Screen and window shares on a private Xvfb screen with windows of the test's own; Xvfb has no
// window manager, so the test publishes _NET_CLIENT_LIST itself.
#include "capture/screen/HVWebRTCScreenCapturer.h"
#include "capture/screen/HVX11ScreenCapturer.h"
#include "capture/screen/ScreenCapture.h"
#include "capture/screen/ScreenCaptureImpl.h"
#include "capture/screen/ScreenCaptureThread.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "room/stream/StreamSourceUtils.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"

#include "ScreenShareTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

using SourceList = std::vector<std::pair<int, std::string>>;

// Four windows that differ in one respect apiece, so that a test can tell which rule lets a window
// in or keeps it out. The editor is red with a blue top left quarter, which gives known colours on
// both sides of a known edge.
struct Desktop {
    Desktop()
    {
        editor = x.Window(100, 80, 320, 240, 0xff0000);
        x.Fill(editor, 0, 0, 160, 120, 0x0000ff);
        untitled = x.Window(500, 80, 200, 200, 0x00ff00);
        tiny = x.Window(800, 80, 40, 300, 0x00ff00);
        popup = x.Window(900, 80, 200, 200, 0x00ff00);
        // Set after the window was made; the popup is published like the rest, so its absence from
        // a list is due to this flag and not to the client list.
        const uint32_t on = 1;
        xcb_change_window_attributes(x.Connection(), popup, XCB_CW_OVERRIDE_REDIRECT, &on);
        x.Sync();
        Title(editor, "Editor");
        Title(tiny, "Tiny");
        Title(popup, "Popup");
        x.PublishClientList({editor, untitled, tiny, popup});
    }
    ~Desktop()
    {
        // The list is emptied first, so that it doesn't name windows that are already gone.
        x.PublishClientList({});
        // A test that destroys a window itself sets its member to 0, and the check then keeps it
        // from being destroyed twice.
        for (auto window : {editor, untitled, tiny, popup})
            if (window)
                x.Destroy(window);
    }
    void Title(xcb_window_t window, const char* title)
    {
        x.SetProperty(window, "_NET_WM_NAME", x.Atom("UTF8_STRING"), 8, title, int(strlen(title)));
    }

    XWindowClient x;
    xcb_window_t editor, untitled, tiny, popup;
};

SourceList Wait(QFuture<SourceList> future)
{
    EXPECT_TRUE(WaitFor([&] { return future.isFinished(); }));
    // After a timeout there may be no result, and result() would block; an empty list lets the
    // caller's own check fail instead.
    return future.resultCount() ? future.result() : SourceList{};
}

TEST(ScreenShareX11, ListsOfScreensAndWindows)
{
    Desktop desktop;
    const auto windows = Wait(StreamSourceUtils::GetAvailableScreenshareSources(Stream::kScreenshareSourceWindow));
    // Just the editor passes: the others have no title, are 40 pixels wide, or are
    // override-redirect.
    EXPECT_EQ(windows, (SourceList{{int(desktop.editor), "Editor"}}));
    const auto screens = Wait(StreamSourceUtils::GetAvailableScreenshareSources(Stream::kScreenshareSourceScreen));
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens[0].second, "Screen 1");

    // The desktop capturer's list keeps the window manager's ordinary windows, titled or not.
    ScreenCaptureImpl webrtc([](RTC::DesktopCapturer::Callback* callback) {
        return std::make_shared<HVWebRTCScreenCapturer>(callback);
    });
    const auto all = Wait(webrtc.GetAvailableWindows());
    EXPECT_EQ(all.size(), 4u);
}

// Returns a factory, so that a Share builds its own facade and capturer. The callback handed down
// is the facade's, through which frames and errors come back.
std::function<std::unique_ptr<ScreenCaptureImpl>()> DesktopCapturerFacade()
{
    return [] {
        return std::make_unique<ScreenCaptureImpl>([](RTC::DesktopCapturer::Callback* callback) {
            return std::make_shared<HVWebRTCScreenCapturer>(callback);
        });
    };
}

struct ColourPoint {
    int x, y;
    int luma;  // BT.709 limited: blue 32, red 63
};

TEST(ScreenShareX11, SharedColoursAtKnownPixels)
{
    Desktop desktop;
    EXPECT_TRUE(ScreenCaptureImpl().UsesX11Capturer());
    struct Case {
        const char* name;
        int sourceType;
        bool desktopCapturer;
        std::vector<ColourPoint> points;
    };
    const int screen = Wait(StreamSourceUtils::GetAvailableScreenshareSources(Stream::kScreenshareSourceScreen))[0].first;
    // Points of a window count from its own corner and those of a screen from the screen's. The
    // editor sits at (100, 80), so (10, 10) in it is (110, 90) on the screen. (159, 119) and (161,
    // 121) lie on either side of the blue quarter's corner at (160, 120), which would reveal a
    // picture shifted by a few pixels.
    const Case cases[] = {
        {"window", 1, false, {{10, 10, 32}, {200, 200, 63}, {159, 119, 32}, {161, 121, 63}}},
        {"window, desktop capturer", 1, true, {{10, 10, 32}, {200, 200, 63}}},
        {"screen", 0, false, {{110, 90, 32}, {300, 280, 63}}},
        {"screen, desktop capturer", 0, true, {{110, 90, 32}, {300, 280, 63}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null factory makes the share use the platform's own capturer, here the X11 one.
        Share share(Settings(c.sourceType, c.sourceType == 1 ? int(desktop.editor) : screen),
                    c.desktopCapturer ? DesktopCapturerFacade() : nullptr);
        ASSERT_TRUE(WaitFor([&] { return share.sink.Count() >= 2; }));
        const auto frame = share.sink.Last();
        if (c.sourceType == 1) {
            // The support header's settings set no box, so the window's size has to come through
            // unscaled.
            EXPECT_EQ(frame.width(), 320);
            EXPECT_EQ(frame.height(), 240);
        }
        for (const auto& p : c.points)
            EXPECT_NEAR(SampleI420(frame, p.x, p.y).y, p.luma, 3) << p.x << "," << p.y;
    }
}

TEST(ScreenShareX11, WindowClosedMidShareEndsIt)
{
    for (bool desktopCapturer : {false, true}) {
        SCOPED_TRACE(desktopCapturer);
        Desktop desktop;
        Share share(Settings(1, int(desktop.editor)), desktopCapturer ? DesktopCapturerFacade() : nullptr);
        // A frame has to arrive first, so that the window vanishes from a running share and not
        // from one still starting.
        ASSERT_TRUE(WaitFor([&] { return share.sink.Count() >= 1; }));
        desktop.x.Destroy(desktop.editor);
        // Tells the destructor of Desktop that this window is gone.
        desktop.editor = 0;
        ASSERT_TRUE(WaitFor([&] { return share.ended >= 1; }));
        EXPECT_EQ(share.ended, 1);
    }
}

TEST(ScreenShareX11, StopCancelsAPendingStartAndTheWindowRule)
{
    Desktop desktop;
    HVX11ScreenCapturer capturer;
    capturer.StartCapture(Settings(1, int(desktop.editor)));
    capturer.StopCapture();
    // No wait comes before this check: the stop has to take effect before it returns, even right
    // after a start.
    EXPECT_FALSE(capturer.IsCapturing());

    struct Case {
        const char* name;
        xcb_window_t window;
        bool captured;
    };
    // Capturing is more lenient than listing: the untitled window isn't listed but can be shared
    // by its ID. Size and override-redirect are refused in both.
    const Case cases[] = {{"titled", desktop.editor, true},
                          {"untitled, by its ID", desktop.untitled, true},
                          {"narrower than 64", desktop.tiny, false},
                          {"override-redirect", desktop.popup, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capturer.StartCapture(Settings(1, int(c.window)));
        // Read directly after the start, so the rule has to be decided within StartCapture. One
        // capturer serves all the cases and must be able to start again after a stop or a refusal.
        EXPECT_EQ(capturer.IsCapturing(), c.captured);
        capturer.StopCapture();
    }
}

struct Counter : RTC::DesktopCapturer::Callback {
    void OnCaptureResult(RTC::DesktopCapturer::Result result, std::unique_ptr<RTC::DesktopFrame>) override
    {
        if (result == RTC::DesktopCapturer::Result::SUCCESS)
            ++frames;
    }
    // Atomic because results arrive on the capture thread while the test polls the count.
    std::atomic<int> frames{0};
};

TEST(ScreenShareX11, TwoDesktopCapturerSharesOneThread)
{
    Desktop desktop;
    auto& thread = ScreenCaptureThread::SharedInstance();
    // The thread object is shared by the whole process, so earlier tests may have started it; what
    // matters is the difference.
    const int starts = thread.StartCount();
    // Declared before the capturers that hold their addresses, and so destroyed after them.
    Counter first, second;
    auto a = std::make_shared<HVWebRTCScreenCapturer>(&first);
    auto b = std::make_shared<HVWebRTCScreenCapturer>(&second);
    a->StartCapture(Settings(1, int(desktop.editor)));
    b->StartCapture(Settings(1, int(desktop.untitled)));
    ASSERT_TRUE(WaitFor([&] { return first.frames >= 2 && second.frames >= 2; }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.StartCount(), starts + 1);
    // The first stop must leave the thread to the other share. The last one ends it, and before
    // StopCapture returns, as the check below doesn't wait.
    a->StopCapture();
    EXPECT_TRUE(thread.IsRunning());
    b->StopCapture();
    EXPECT_FALSE(thread.IsRunning());
}

} // namespace
