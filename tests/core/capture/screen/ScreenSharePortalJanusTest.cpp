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
    // Encoded and sent, the picture keeps its quadrants within a looser tolerance.
    std::string mismatch = "no frame";
    EXPECT_TRUE(WaitFor(
        [&] { return sink.Count() >= 15 && (mismatch = PatternMismatch(sink.Last(), 12)).empty(); }, 30000))
        << sink.Count() << " frames; " << mismatch << "\n" << log.Text();
}

} // namespace
} // namespace Halvoren::Test
