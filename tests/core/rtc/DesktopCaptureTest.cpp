// Runs on a private Xvfb screen (1280x720, depth 24) with no window manager: the test draws windows of
// its own with plain xcb and plays the window manager's part by publishing _NET_CLIENT_LIST itself.
#include "rtc/desktop_capture/DesktopAndCursorComposer.h"
#include "rtc/desktop_capture/DesktopCaptureOptions.h"
#include "rtc/desktop_capture/DesktopCapturer.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/desktop_capture/DesktopWindowList.h"
#include "rtc/desktop_capture/DesktopXDisplay.h"

#include "support/XWindowClient.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace Halvoren::RTC;
using Result = DesktopCapturer::Result;

namespace {

using TestClient = Halvoren::Test::XWindowClient;

// Keeps only the latest result and frame, while the two counters grow over the collector's whole
// life, so tests can tell how many callbacks arrived.
struct Collector : DesktopCapturer::Callback {
    void OnFrameCaptureStart() override { ++starts; }
    void OnCaptureResult(Result r, std::unique_ptr<DesktopFrame> f) override
    {
        ++results;
        result = r;
        // Takes ownership of the frame, and a failed capture overwrites an earlier frame with
        // null.
        frame = std::move(f);
    }
    int starts = 0;
    int results = 0;
    // Empty until the first callback, so a capture that never reports cannot pass for any expected
    // result.
    std::optional<Result> result;
    std::unique_ptr<DesktopFrame> frame;
};

// The colour at a frame position as 0xRRGGBB (the frame holds B, G, R, A bytes).
uint32_t Rgb(const DesktopFrame& frame, int x, int y)
{
    const uint8_t* p = frame.GetFrameDataAtPos({x, y});
    // Red sits at p[2], so the bytes 10 20 d0 read back as 0xd02010. The alpha byte is left out,
    // so colour comparisons ignore it.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Runs one capture and hands its frame to the caller. The capturer must already have been started
// with this same collector. The checks here do not stop the test, because a function that returns
// a value cannot use ASSERT; callers must test the pointer before reading pixels.
std::unique_ptr<DesktopFrame> Capture(DesktopCapturer& capturer, Collector& collector, Result expected = Result::SUCCESS)
{
    // Counting from the current total lets one collector serve several captures in a row.
    const int before = collector.results;
    capturer.CaptureFrame();
    EXPECT_EQ(collector.results, before + 1) << "one result per capture, before CaptureFrame returns";
    EXPECT_EQ(collector.result, expected);
    // A frame must come with success and with nothing else, so an error that still delivers a
    // frame fails here.
    EXPECT_EQ(bool(collector.frame), expected == Result::SUCCESS);
    // Moving the frame out leaves the collector empty, so the next call cannot mistake this frame
    // for a new one.
    return std::move(collector.frame);
}

DesktopCaptureOptions Options(bool sharedMemory)
{
    auto options = DesktopCaptureOptions::CreateDefault();
    options.set_use_shared_memory(sharedMemory);
    return options;
}

// Red, green and blue differ in every channel, so a frame with red and blue swapped would not
// match: kRed would read as 0x1020d0.
constexpr uint32_t kRed = 0xd02010, kGreen = 0x20c040, kBlue = 0x1030e0, kWhite = 0xf0f0f0;

// Each test runs twice, with the parameter choosing between shared memory (true) and plain image
// requests (false). Both ways must give the same results.
class DesktopCapture : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        options_ = Options(GetParam());
        // A fatal failure in SetUp keeps the test body from running without a display.
        ASSERT_TRUE(options_.x_display()) << "needs an X display";
    }
    TestClient x_;
    DesktopCaptureOptions options_;
};

TEST_P(DesktopCapture, ScreenFramesHoldTheDrawnPixelsAtTheirPlace)
{
    // Covers x 100 to 299 and y 80 to 199, which fixes the pixel positions checked below.
    const xcb_window_t window = x_.Window(100, 80, 200, 120, kRed);
    x_.Fill(window, 0, 0, 8, 8, kWhite); // marks the window's top left corner
    auto capturer = DesktopCapturer::CreateScreenCapturer(options_);
    ASSERT_TRUE(capturer);
    DesktopCapturer::SourceList screens;
    ASSERT_TRUE(capturer->GetSourceList(&screens));
    ASSERT_FALSE(screens.empty());
    EXPECT_FALSE(screens[0].title.empty());

    Collector collector;
    capturer->Start(&collector);
    // The same started capturer is switched from one source to the other. With a single 1280x720
    // screen both must give the same picture.
    for (const DesktopCapturer::SourceId source : {screens[0].id, DesktopCapturer::kFullDesktopScreenId}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(capturer->SelectSource(source));
        auto frame = Capture(*capturer, collector);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->size(), DesktopSize(1280, 720));
        // Rows may be padded, so the stride is only bounded from below.
        EXPECT_GE(frame->stride(), 1280 * DesktopFrame::kBytesPerPixel);
        EXPECT_EQ(frame->pixel_format(), DesktopFrame::kPixelFormatARGB);
        EXPECT_EQ(frame->capturer_id(), DesktopCapturerId::kX11CapturerLinux);
        EXPECT_GT(frame->dpi().x, 0);
        EXPECT_EQ(frame->updated_region().Bounds(), DesktopRect::MakeSize(frame->size()));
        EXPECT_EQ(Rgb(*frame, 100, 80), kWhite);
        // The white mark ends at 107, 87, so this is the first red pixel diagonally past it.
        EXPECT_EQ(Rgb(*frame, 108, 88), kRed);
        EXPECT_EQ(Rgb(*frame, 299, 199), kRed);
        // 100 + 200 and 80 + 120 give the first position outside the window, which catches a
        // picture shifted or stretched by one pixel.
        EXPECT_NE(Rgb(*frame, 300, 200), kRed);
    }
    EXPECT_EQ(collector.starts, 2);
    // An unknown id has to be refused.
    EXPECT_FALSE(capturer->SelectSource(123456));
    x_.Destroy(window);
}

TEST_P(DesktopCapture, UpdatedRegionCoversWhatChangedOnly)
{
    const xcb_window_t window = x_.Window(400, 300, 300, 200, kBlue);
    auto options = options_;
    options.set_detect_updated_region(true);
    auto capturer = DesktopCapturer::CreateScreenCapturer(options);
    Collector collector;
    capturer->Start(&collector);
    capturer->SelectSource(DesktopCapturer::kFullDesktopScreenId);
    auto first = Capture(*capturer, collector);
    ASSERT_TRUE(first);
    // The first frame has no predecessor to be compared with, so all of it counts as changed.
    EXPECT_EQ(first->updated_region().Bounds(), DesktopRect::MakeSize(first->size()));

    x_.Fill(window, 100, 50, 10, 10, kGreen); // screen 500..510 × 350..360
    auto second = Capture(*capturer, collector);
    ASSERT_TRUE(second);
    const DesktopRect changed = second->updated_region().Bounds();
    EXPECT_TRUE(changed.Contains(DesktopRect::MakeXYWH(500, 350, 10, 10))) << changed.left() << "," << changed.top();
    // The reported area may be larger than the 10x10 fill, but not by much; reporting the whole
    // frame again would fail here.
    EXPECT_LE(changed.width(), 64);
    EXPECT_LE(changed.height(), 64);
    EXPECT_EQ(Rgb(*second, 505, 355), kGreen);

    // Nothing was drawn since the second capture. The capture still succeeds and delivers a frame,
    // only with an empty region.
    auto third = Capture(*capturer, collector);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->updated_region().is_empty());
    x_.Destroy(window);
}

TEST_P(DesktopCapture, WindowFramesShowTheWindowEvenWhereAnotherCoversIt)
{
    const xcb_window_t window = x_.Window(300, 200, 160, 100, kGreen);
    auto capturer = DesktopCapturer::CreateWindowCapturer(options_);
    ASSERT_TRUE(capturer);
    ASSERT_TRUE(capturer->SelectSource(window));
    // Drawn after the window was selected, so the frame must show the content at capture time, not
    // at selection time.
    x_.Fill(window, 0, 0, 6, 6, kWhite);
    // A new window is stacked above its siblings, so this one hides the green window from 340, 230
    // to its lower right corner.
    const xcb_window_t cover = x_.Window(340, 230, 200, 200, kBlue);

    Collector collector;
    capturer->Start(&collector);
    auto frame = Capture(*capturer, collector);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), DesktopSize(160, 100));
    // The position is in screen coordinates, while pixels are addressed from the window's own
    // corner: 100, 60 in the frame is 400, 260 on the screen.
    EXPECT_EQ(frame->top_left(), (DesktopVector{300, 200}));
    EXPECT_EQ(Rgb(*frame, 0, 0), kWhite);
    EXPECT_EQ(Rgb(*frame, 100, 60), kGreen); // under the cover
    EXPECT_EQ(Rgb(*frame, 159, 99), kGreen);

    // The control for the checks above: the screen shows blue at 400, 260, which proves that the
    // cover really lay over the green pixel read there. No source is selected here, and the
    // capture must succeed all the same.
    auto screen = DesktopCapturer::CreateScreenCapturer(options_);
    Collector screenCollector;
    screen->Start(&screenCollector);
    auto screenFrame = Capture(*screen, screenCollector);
    ASSERT_TRUE(screenFrame);
    EXPECT_EQ(Rgb(*screenFrame, 400, 260), kBlue);
    EXPECT_EQ(Rgb(*screenFrame, 310, 210), kGreen);
    x_.Destroy(cover);
    x_.Destroy(window);
}

// A shared window that is hidden comes back; one that is destroyed does not. Neither crashes.
TEST_P(DesktopCapture, AWindowThatGoesAwayGivesTemporaryThenPermanentErrors)
{
    const xcb_window_t window = x_.Window(50, 50, 64, 48, kRed);
    auto capturer = DesktopCapturer::CreateWindowCapturer(options_);
    Collector collector;
    capturer->Start(&collector);
    Capture(*capturer, collector, Result::ERROR_PERMANENT); // nothing selected
    // A refused id must not get in the way of the valid selection that follows.
    EXPECT_FALSE(capturer->SelectSource(0x7ffffff0));
    ASSERT_TRUE(capturer->SelectSource(window));
    EXPECT_TRUE(capturer->FocusOnSelectedSource());
    EXPECT_TRUE(Capture(*capturer, collector));
    x_.Unmap(window);
    Capture(*capturer, collector, Result::ERROR_TEMPORARY);
    x_.Map(window);
    // The window is not selected again, so the selection has to survive the time it was unmapped.
    EXPECT_TRUE(Capture(*capturer, collector));
    x_.Destroy(window);
    Capture(*capturer, collector, Result::ERROR_PERMANENT);
    // Repeated to show that the error stays permanent on later captures.
    Capture(*capturer, collector, Result::ERROR_PERMANENT);
}

// The generator yields false and true, and the lambda turns them into readable test name endings.
INSTANTIATE_TEST_SUITE_P(SharedMemoryAndGetImage, DesktopCapture, testing::Bool(),
                         [](const auto& info) { return info.param ? "XShm" : "GetImage"; });

TEST(DesktopCaptureComposer, DrawsThePointerIntoScreenFramesOnly)
{
    TestClient x;
    // A plain white area around the pointer position gives both captures the same background, so a
    // difference there comes from the pointer.
    const xcb_window_t window = x.Window(600, 300, 200, 200, kWhite);
    x.WarpPointer(700, 400);
    const auto options = Options(true);
    auto plain = DesktopCapturer::CreateScreenCapturer(options);
    // The composer owns the capturer it wraps and is itself driven like any other capturer, which
    // is why Capture accepts it.
    DesktopAndCursorComposer composer(DesktopCapturer::CreateScreenCapturer(options), options);
    Collector plainCollector, composedCollector;
    plain->Start(&plainCollector);
    composer.Start(&composedCollector);
    ASSERT_TRUE(composer.SelectSource(DesktopCapturer::kFullDesktopScreenId));
    auto without = Capture(*plain, plainCollector);
    auto with = Capture(composer, composedCollector);
    ASSERT_TRUE(without && with);
    EXPECT_FALSE(without->may_contain_cursor());
    EXPECT_TRUE(with->may_contain_cursor());
    // One capture through the composer must announce exactly one start.
    EXPECT_EQ(composedCollector.starts, 1);

    // Only pixels near the pointer differ.
    DesktopRect differing;
    bool any = false;
    // Compares the two frames pixel by pixel and grows a box around the differences. Inside the
    // loops x is a column and hides the test client of the same name.
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            if (Rgb(*with, x, y) != Rgb(*without, x, y)) {
                const DesktopRect pixel = DesktopRect::MakeXYWH(x, y, 1, 1);
                // Right and bottom are exclusive, hence the + 1: differences at 700, 400 and 703,
                // 410 give the box 700, 400, 704, 411. The first difference replaces the default
                // rectangle, whose coordinates would otherwise enter the minimum and maximum.
                differing = any ? DesktopRect::MakeLTRB(std::min(differing.left(), x), std::min(differing.top(), y),
                                                        std::max(differing.right(), x + 1),
                                                        std::max(differing.bottom(), y + 1))
                                : pixel;
                any = true;
            }
    // Without this check, a composer that draws nothing would leave no differences to test.
    ASSERT_TRUE(any) << "no pointer drawn";
    EXPECT_TRUE(DesktopRect::MakeLTRB(700 - 64, 400 - 64, 700 + 64, 400 + 64).Contains(differing));
    x.Destroy(window);
}

TEST(DesktopWindowList, FollowsTheWindowManagersListAndItsFilters)
{
    TestClient x;
    const xcb_window_t normal = x.Window(10, 10, 40, 30, kRed);
    const std::string title = "Mixdown – Szene 3";
    // The length counts bytes, not characters: the dash takes three bytes in UTF-8, so 17
    // characters make 19 bytes.
    x.SetProperty(normal, "_NET_WM_NAME", x.Atom("UTF8_STRING"), 8, title.data(), int(title.size()));
    const uint32_t pid = 4242;
    x.SetProperty(normal, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, &pid, 1);
    // Has only the older WM_NAME and no process id, to exercise the title fallback and the missing
    // pid.
    const xcb_window_t legacy = x.Window(60, 10, 40, 30, kRed);
    x.SetProperty(legacy, "WM_NAME", XCB_ATOM_STRING, 8, "xterm", 5);
    x.SetAtoms(legacy, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
    const xcb_window_t minimised = x.Window(110, 10, 40, 30, kRed, false);
    x.SetAtoms(minimised, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
    const xcb_window_t dock = x.Window(160, 10, 40, 30, kRed);
    x.SetAtoms(dock, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
    const xcb_window_t onTop = x.Window(210, 10, 40, 30, kRed);
    x.SetAtoms(onTop, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE"});
    const xcb_window_t gone = x.Window(260, 10, 40, 30, kRed);
    x.PublishClientList({normal, legacy, minimised, gone, dock, onTop});
    // Destroyed after the list was published, so the list still names a window that no longer
    // exists. No case below expects it.
    x.Destroy(gone);

    auto display = DesktopXDisplay::Create();
    ASSERT_TRUE(display);
    struct Case {
        bool ignoreMinimised, onlyZeroLayer;
        std::vector<xcb_window_t> expected;
    };
    // The first flag drops the minimised window, the second drops the dock and the window kept
    // above. Together they leave two of the five living windows.
    const Case cases[] = {
        {false, false, {normal, legacy, minimised, dock, onTop}},
        {true, false, {normal, legacy, dock, onTop}},
        {false, true, {normal, legacy, minimised}},
        {true, true, {normal, legacy}},
    };
    for (const Case& c : cases) {
        DesktopCapturer::SourceList windows;
        ASSERT_TRUE(GetWindowList(*display, &windows, c.ignoreMinimised, c.onlyZeroLayer));
        std::vector<xcb_window_t> ids;
        for (const auto& w : windows)
            ids.push_back(xcb_window_t(w.id));
        // Comparing vectors also checks the order, which must follow the published list. On
        // failure the two flags are printed as digits, such as 10.
        EXPECT_EQ(ids, c.expected) << c.ignoreMinimised << c.onlyZeroLayer;
    }
    DesktopCapturer::SourceList windows;
    ASSERT_TRUE(GetWindowList(&windows, true, true));
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, title);
    EXPECT_EQ(windows[0].pid, 4242);
    EXPECT_EQ(windows[1].title, "xterm");
    // A window without the pid property reports 0.
    EXPECT_EQ(windows[1].pid, 0);

    // The window capturer offers the same windows.
    DesktopCapturer::SourceList sources;
    auto capturer = DesktopCapturer::CreateWindowCapturer(DesktopCaptureOptions::CreateDefault());
    ASSERT_TRUE(capturer->GetSourceList(&sources));
    // Two, not five, so the capturer applies both filters.
    EXPECT_EQ(sources.size(), 2u);

    // Without a window manager's list there is nothing to offer, and no crash on a list of junk.
    const uint8_t junk[] = {1, 2, 3};
    // Three 8-bit items are too short for even one 32-bit window id. The call must still succeed,
    // and it must clear the two entries left in the list from before.
    x.SetProperty(x.Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, 8, junk, 3);
    EXPECT_TRUE(GetWindowList(*display, &windows, false, false));
    EXPECT_TRUE(windows.empty());
    x.DeleteProperty(x.Root(), "_NET_CLIENT_LIST");
    // A missing property is reported as failure, unlike a property that is present but yields no
    // windows.
    EXPECT_FALSE(GetWindowList(*display, &windows, false, false));
}

} // namespace
