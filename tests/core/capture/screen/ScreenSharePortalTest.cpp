// Screen shares on a headless Wayland desktop (sway): through its ScreenCast portal, of another
// process's window drawn in a known pattern; and the PipeWire half alone, on a PipeWire node that a
// GStreamer peer provides, where the portal's back end cannot cast (see below).
#include "capture/screen/HVPortalScreenCapturer.h"
#include "capture/screen/ScreenCaptureImpl.h"
#include "capture/screen/ScreenCastPortal.h"
#include "config/Configuration.h"
#include "support/PipeWireNodeSource.h"
#include "support/WaitFor.h"

#include "ScreenShareTestSupport.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

using SourceList = std::vector<std::pair<int, std::string>>;

SourceList Wait(QFuture<SourceList> future)
{
    EXPECT_TRUE(WaitFor([&] { return future.isFinished(); }));
    return future.resultCount() ? future.result() : SourceList{};
}

int VideoSourceNodes()
{
    int count = 0;
    for (const QJsonValue node : PipeWireObjects("PipeWire:Interface:Node"))
        count += node[QStringLiteral("info")][QStringLiteral("props")][QStringLiteral("media.class")].toString()
                 == QLatin1String("Video/Source");
    return count;
}

// Waits for a frame of the sink that shows the pattern at 1280x720; says what the last one showed.
void ExpectPattern(FrameSink& sink)
{
    std::string mismatch = "no frame";
    EXPECT_TRUE(WaitFor([&] {
        if (sink.Count() < 3)
            return false;
        const auto frame = sink.Last();
        mismatch = frame.width() == 1280 && frame.height() == 720 ? PatternMismatch(frame, 4)
                                                                  : "a frame of " + std::to_string(frame.width())
                                                                        + "x" + std::to_string(frame.height());
        return mismatch.empty();
    })) << mismatch;
}

// The pattern window of another process, full screen, drawn once it says so.
struct PatternWindow {
    PatternWindow()
    {
        process.start(QStringLiteral(HALVOREN_WAYLAND_PATTERN_WINDOW), QStringList{});
        shown = WaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; })
                && process.readLine().trimmed() == "shown";
    }
    ~PatternWindow()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }
    QProcess process;
    bool shown = false;
};

} // namespace

// xdg-desktop-portal-wlr 0.7 (Debian 12) starts no cast unless wlr-screencopy offers a DMA-BUF format,
// which wlroots offers only with a renderer on a DRM render node: on a machine without one (CI's) the
// portal answers Start with an error, and there this test checks only that the refusal left nothing
// running, and says so. (A skip inside a wrapped test would not reach the test script's skip check.)
TEST(ScreenSharePortal, TheDesktopsPatternThroughThePortalOrItsRefusalWithoutARenderNode)
{
    ASSERT_TRUE(ScreenCastPortal::IsWaylandSession());
    PatternWindow window;
    ASSERT_TRUE(window.shown);
    ScreenCaptureImpl facade;
    EXPECT_FALSE(facade.UsesX11Capturer());
    const SourceList screens = Wait(facade.GetAvailableScreens());
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].first, HVPortalScreenCapturer::kChosenSource);
    EXPECT_TRUE(Wait(facade.GetAvailableWindows()).empty()) << "the wlroots back end offers screens only";

    bool shared = false;
    {
        Share share(Settings(0, screens[0].first));
        shared = WaitFor([&] { return share.sink.Count() >= 3; }, 10000);
        if (shared) {
            ExpectPattern(share.sink);
            EXPECT_EQ(VideoSourceNodes(), 1);
        }
    }
    // Ended (or refused), the portal's session is closed, and with it the desktop's stream.
    EXPECT_TRUE(WaitFor([] { return VideoSourceNodes() == 0; }));
    if (!shared) {
        EXPECT_FALSE(QDir(QStringLiteral("/dev/dri")).exists()) << "no frames through the portal";
        std::printf("The portal's wlroots back end cast nothing (no DRM render node): its refusal was checked\n");
    }
}

TEST(ScreenSharePortal, PipeWirePatternTheRestoreTokenKeptStopAndTheDesktopsEnd)
{
    PipeWirePattern pattern;
    ASSERT_NE(pattern.node, 0u) << "the GStreamer peer made no PipeWire node";
    Configuration::SetPropertyString("ScreenCastRestoreToken", "");
    auto record = std::make_shared<PipeWireNodeSource::Record>();
    for (int share = 1; share <= 2; ++share) {
        SCOPED_TRACE(share);
        {
            Share running(Settings(0, HVPortalScreenCapturer::kChosenSource), PipeWireNodeFacade(pattern.node, record));
            ExpectPattern(running.sink);
            EXPECT_EQ(PipeWireObjects("PipeWire:Interface:Link").size(), 1);
        }
        // Stopped: the session is closed and our end of the stream has left PipeWire.
        EXPECT_EQ(record->closes, share);
        EXPECT_TRUE(WaitFor([] { return PipeWireObjects("PipeWire:Interface:Link").isEmpty(); }));
    }
    // The second share asked with the token the first one was given.
    EXPECT_EQ(record->tokens, (std::vector<std::string>{"", "token-1"}));
    EXPECT_EQ(Configuration::GetPropertyString("ScreenCastRestoreToken", ""), "token-2");

    // The other side's end (the desktop closed the session) asks for the share's end.
    Share running(Settings(0, HVPortalScreenCapturer::kChosenSource), PipeWireNodeFacade(pattern.node, record));
    ASSERT_TRUE(WaitFor([&] { return running.sink.Count() >= 1; }));
    EXPECT_EQ(running.ended, 0);
    pattern.process.kill();
    EXPECT_TRUE(WaitFor([&] { return running.ended > 0; }));

}

TEST(ScreenSharePortal, StopWhileTheDesktopIsAskedLeavesNothingRunning)
{
    HVPortalScreenCapturer capturer;
    std::atomic<int> frames{0};
    capturer.SetOnVideoFrame([&](uint32_t, int, int, size_t, const uint8_t* const[], const int[],
                                 VideoColorCharacteristics) { ++frames; });
    capturer.StartCapture(Settings(0, HVPortalScreenCapturer::kChosenSource));
    capturer.StopCapture();
    EXPECT_FALSE(capturer.IsCapturing());
    EXPECT_FALSE(WaitFor([&] { return frames > 0 || VideoSourceNodes() > 0; }, 1500));
}
