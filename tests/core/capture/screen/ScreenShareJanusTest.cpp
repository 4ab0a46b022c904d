// A window shared into a real Janus and received by a second client, inside a network namespace of
// the test's own, on a private Xvfb screen: the receiver sees the window's colours, and closing the
// window ends the share.
#include <gtest/gtest.h>

#include "capture/screen/ScreenCapture.h"
#include "core/room/FakeRoomDelegate.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "support/FrameSink.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"
#include "support/XWindowClient.h"

#include "ScreenShareTestSupport.h"

#include <cstring>

namespace Halvoren::Test {
namespace {

class ScreenShareJanusTest : public JanusSuite<ScreenShareJanusTest> {
protected:
    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        // A 320x240 window: blue on its left half, red on its right.
        window = x.Window(50, 50, 320, 240, 0xff0000);
        x.Fill(window, 0, 0, 160, 240, 0x0000ff);
        const char* title = "Shared";
        x.SetProperty(window, "_NET_WM_NAME", x.Atom("UTF8_STRING"), 8, title, int(strlen(title)));
        x.PublishClientList({window});
        media = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(media);
        // The sender publishes the window; the receiver a generated camera.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [this, generated = GeneratedCapture::Factory(160, 120)](const std::string& streamId,
                                                                    const StreamSettings& settings) {
                if (streamId.find("sender") == std::string::npos)
                    return generated(streamId, settings);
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
        for (auto& connection : connections) {
            connection->Disconnect();
            connection->Terminate();
        }
        connections.clear();
        VideoRoom::Instance()->Terminate();
        x.PublishClientList({});
    }

    std::shared_ptr<PublishingDelegate> Join(const std::string& room, const std::string& user)
    {
        auto delegate = std::make_shared<PublishingDelegate>(room, user, "5a1c0e7e-1d2b-4c3d-9e4f-" + user + "|" + user);
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = server->Url();
        serverParameters.serverKind = 3;
        GenericJanusVideoRoomParameters parameters;
        parameters.roomId = room;
        auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate,
                                                                serverParameters, parameters, true,
                                                                SubscriptionOptions());
        connection->Init();
        EXPECT_TRUE(connection->Connect());
        connections.push_back(connection);
        return delegate;
    }

    XWindowClient x;
    xcb_window_t window = 0;
    std::atomic<int> ended{0};
    RoomMediaServices services;
    std::shared_ptr<FakeRoomDelegate> media;
    std::vector<std::shared_ptr<VideoRoomConnection>> connections;
};

TEST_F(ScreenShareJanusTest, ReceiverSeesTheWindowUntilItCloses)
{
    DebugLog log;
    auto sender = Join("4412", "sender");
    ASSERT_TRUE(WaitFor([&] { return sender->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    auto receiver = Join("4412", "receiver");
    ASSERT_TRUE(WaitFor([&] { return receiver->LastParticipantList().size() == 1; }, 15000)) << log.Text();
    const std::string shared = receiver->LastParticipantList()[0];
    ASSERT_TRUE(WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + shared) > 0; }, 20000));
    auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(shared);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty());
    FrameSink sink;
    stream->GetVideoTracks().front()->AddOrUpdateSink(&sink, RTC::VideoSinkWants());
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
    stream->GetVideoTracks().front()->RemoveSink(&sink);
}

} // namespace
} // namespace Halvoren::Test
