// A client on a machine whose only interface is loopback: Janus (which never offers loopback
// candidates) is reachable for signalling, but no media connection can come up. The join must fail
// visibly and soon, not be reported complete.
#include <gtest/gtest.h>

#include "support/GeneratedCapture.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "support/JanusServer.h"

namespace Halvoren::Test {
namespace {

TEST(NoNetworkRoomTest, FailedCameraConnectionIsReportedAndTheRoomIsNotJoined)
{
    JanusServer server;
    ASSERT_TRUE(server.Start());
    DebugLog log;
    auto media = std::make_shared<FakeRoomDelegate>("", "", "");
    RoomMediaServices services;
    VideoRoom::Instance()->Init(media);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    auto delegate = std::make_shared<PublishingDelegate>("4601", "erin", "5a1c0e7e-1d2b-4c3d-9e4f-erin|erin");
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = server.Url();
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = "4601";
    auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate,
                                                            serverParameters, parameters, true, SubscriptionOptions());
    connection->Init();
    ASSERT_TRUE(connection->Connect());

    // The camera's connection gathers nothing: the stream's status and the log say so at once, and the
    // room connection fails (and retries) instead of reporting the room joined.
    EXPECT_TRUE(WaitFor([&] {
        return media->Count("OnConnectionStatusUpdate:" + delegate->primaryStreamId + ":issues") >= 1;
    })) << log.Text();
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Connection failed"); })) << log.Text();
    EXPECT_TRUE(log.Contains("Peer connection failed: no network interface is up apart from loopback"));
    EXPECT_TRUE(log.Contains("The primary stream's connection failed: the room is not joined"));
    // No sound server runs here either: one warning from the device, and each failed start of the
    // playback stack is an error of the module and of the manager, nothing else.
    EXPECT_EQ(log.CountOf("WARNING: [AudioPlaybackDevice] No sound server"), 1u);
    const size_t moduleErrors = log.CountOf("ERROR  : [AudioPlaybackDeviceModule] Audio device initialization failed");
    const size_t managerErrors = log.CountOf("ERROR  : [AudioPlaybackDeviceManager] ADM could not be initialized");
    EXPECT_GE(managerErrors, 1u);
    EXPECT_EQ(moduleErrors, managerErrors);
    EXPECT_EQ(log.CountOf("ERROR  : [AudioPlayback"), moduleErrors + managerErrors) << log.Text();
    QTest::qWait(1000);
    EXPECT_EQ(delegate->Count("RoomConnectionComplete"), 0);
    EXPECT_EQ(delegate->Count("StartOutgoingStreams"), 0);

    connection->Disconnect();
    connection->Terminate();
    VideoRoom::Instance()->Terminate();
}

} // namespace
} // namespace Halvoren::Test
