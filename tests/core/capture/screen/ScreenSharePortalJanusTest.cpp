// A Wayland share's PipeWire stream published into a real Janus and received by a second client,
// inside a network namespace of the test's own, on a headless Wayland desktop: the receiver sees the
// stream's four quadrants. The stream is a GStreamer peer's PipeWire node (PipeWireNodeSource.h says
// why not the portal's own).
#include <gtest/gtest.h>

#include "capture/screen/ScreenCapture.h"
#include "support/FrameSink.h"
#include "support/JanusRoomSuite.h"
#include "support/PipeWireNodeSource.h"

#include "ScreenShareTestSupport.h"

namespace Halvoren::Test {
namespace {

class ScreenSharePortalJanusTest : public JanusRoomSuite<ScreenSharePortalJanusTest> {
protected:
    void SetUp() override
    {
        JanusRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(pattern.node, 0u) << "the GStreamer peer made no PipeWire node";
        StartRoom([this](const std::string& streamId) {
            ScreenshareSettings share = Settings(0, HVPortalScreenCapturer::kChosenSource);
            share.params.video.resolution = k480p; // 1280x720 into the box: 854x480
            share.params.video.frameRate = 15;
            auto capture = std::make_shared<Stream::ScreenCapture>(media, streamId, PipeWireNodeFacade(pattern.node));
            capture->Init(share);
            return std::static_pointer_cast<StreamCapture>(capture);
        });
    }

    PipeWirePattern pattern;
};

TEST_F(ScreenSharePortalJanusTest, ReceiverSeesTheStreamsQuadrants)
{
    DebugLog log;
    auto stream = ReceiveSendersStream("4413", log);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty());
    FrameSink sink;
    StreamWatch watch(stream, &sink);
    ASSERT_TRUE(WaitFor([&] { return sink.Count() >= 15; }, 30000)) << sink.Count() << " frames\n" << log.Text();
    const auto frame = sink.Last();
    ASSERT_GT(frame.width(), 0);
    const struct {
        double x, y;
        int luma;
    } points[] = {{0.25, 0.25, 63}, {0.75, 0.25, 173}, {0.25, 0.75, 32}, {0.75, 0.75, 235}};
    for (const auto& p : points) {
        const int x = int(p.x * frame.width()), y = int(p.y * frame.height());
        EXPECT_NEAR(SampleI420(frame, x, y).y, p.luma, 12) << x << "," << y;
    }
}

} // namespace
} // namespace Halvoren::Test
