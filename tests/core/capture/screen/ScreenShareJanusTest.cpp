// A window shared into a real Janus and received by a second client, inside a network namespace of
// the test's own, on a private Xvfb screen: the receiver sees the window's colours, and closing the
// window ends the share.
#include <gtest/gtest.h>

#include "capture/screen/ScreenCapture.h"
#include "support/FrameSink.h"
#include "support/JanusRoomSuite.h"
#include "support/XWindowClient.h"

#include "ScreenShareTestSupport.h"

#include <cstring>

namespace Halvoren::Test {
namespace {

class ScreenShareJanusTest : public JanusRoomSuite<ScreenShareJanusTest> {
protected:
    void SetUp() override
    {
        JanusRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        // A 320x240 window: blue on its left half, red on its right.
        window = x.Window(50, 50, 320, 240, 0xff0000);
        x.Fill(window, 0, 0, 160, 240, 0x0000ff);
        const char* title = "Shared";
        x.SetProperty(window, "_NET_WM_NAME", x.Atom("UTF8_STRING"), 8, title, int(strlen(title)));
        x.PublishClientList({window});
        // The sender publishes the window.
        StartRoom([this](const std::string& streamId) {
            ScreenshareSettings share;
            share.params.sourceType = 1;
            share.params.video.sourceID = int(window);
            share.params.video.resolution = k480p;  // the window fills the box: 640x480
            share.params.video.frameRate = 15;
            share.params.video.pixelFormat = kStreamPixelFormat8Bit420;
            share.params.video.colorCharacteristics = VideoColorCharacteristics::BT709();
            auto capture = std::make_shared<Stream::ScreenCapture>(media, streamId);
            QObject::connect(capture.get(), &Stream::ScreenCaptureInterface::EndRequested, capture.get(),
                             [this](const std::string&) { ++ended; }, Qt::DirectConnection);
            capture->Init(share);
            return std::static_pointer_cast<StreamCapture>(capture);
        });
    }
    void TearDown() override
    {
        JanusRoomSuite::TearDown();
        x.PublishClientList({});
    }

    XWindowClient x;
    xcb_window_t window = 0;
    std::atomic<int> ended{0};
};

TEST_F(ScreenShareJanusTest, ReceiverSeesTheWindowUntilItCloses)
{
    DebugLog log;
    auto stream = ReceiveSendersStream("4412", log);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty());
    FrameSink sink;
    StreamWatch watch(stream, &sink);
    ASSERT_TRUE(WaitFor([&] { return sink.Count() >= 15; }, 30000)) << sink.Count() << " frames\n" << log.Text();
    const auto frame = sink.Last();
    EXPECT_EQ(frame.width(), 640);
    EXPECT_EQ(frame.height(), 480);
    const auto blue = SampleI420(frame, 120, 240);
    const auto red = SampleI420(frame, 520, 240);
    EXPECT_NEAR(blue.y, 32, 12);
    EXPECT_NEAR(blue.u, 240, 12);
    EXPECT_NEAR(red.y, 63, 12);
    EXPECT_NEAR(red.v, 240, 12);

    x.Destroy(window);
    window = 0;
    EXPECT_TRUE(WaitFor([&] { return ended >= 1; }, 10000));
}

} // namespace
} // namespace Halvoren::Test
