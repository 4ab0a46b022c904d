// A media file published into a real Janus as a stream and received by a second client, inside a
// network namespace of the test's own.
#include <gtest/gtest.h>

#include "MediaClips.h"
#include "capture/file/VideoFileCapture.h"
#include "core/room/FakeRoomDelegate.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"

namespace Halvoren::Test {
namespace {

class FileStreamJanusTest : public JanusSuite<FileStreamJanusTest> {
protected:
    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        media = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(media);
        // The sender's stream plays the clip (320×240 moving picture, a 440 Hz tone); the receiver
        // publishes a generated camera.
        const std::string clip = MediaClipPath("h264_aac.mp4");
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [clip, generated = GeneratedCapture::Factory(160, 120)](const std::string& streamId,
                                                                    const StreamSettings& settings) {
                if (streamId.find("sender") == std::string::npos)
                    return generated(streamId, settings);
                FileStreamSettings file;
                file.parameters.location = FileLocation{clip, {}};
                file.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
                auto capture = std::make_shared<Stream::VideoFileCapture>();
                if (!capture->Init(file, StreamType::File, nullptr, false))
                    return std::shared_ptr<StreamCapture>();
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

    RoomMediaServices services;
    std::shared_ptr<FakeRoomDelegate> media;
    std::vector<std::shared_ptr<VideoRoomConnection>> connections;
};

TEST_F(FileStreamJanusTest, ReceiverSeesThePictureAndHearsTheTone)
{
    DebugLog log;
    auto sender = Join("4401", "sender");
    ASSERT_TRUE(WaitFor([&] { return sender->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    auto receiver = Join("4401", "receiver");
    ASSERT_TRUE(WaitFor([&] { return receiver->LastParticipantList().size() == 1; }, 15000)) << log.Text();
    const std::string fileStream = receiver->LastParticipantList()[0];
    ASSERT_TRUE(WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + fileStream) > 0; }, 20000));
    auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(fileStream);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty() && !stream->GetAudioTracks().empty());
    MediaCounter counter;
    stream->GetVideoTracks().front()->AddOrUpdateSink(&counter, RTC::VideoSinkWants());
    stream->GetAudioTracks().front()->AddSink(&counter);
    EXPECT_TRUE(WaitFor([&] { return counter.Frames() >= 25 && counter.LoudBlocks() >= 50; }, 30000))
        << counter.Frames() << " frames, " << counter.LoudBlocks() << " loud blocks\n"
        << log.Text();
    EXPECT_EQ(counter.width, 320);
    EXPECT_NEAR(counter.ToneHz(), 440.0, 10.0);
    stream->GetVideoTracks().front()->RemoveSink(&counter);
    stream->GetAudioTracks().front()->RemoveSink(&counter);
}

} // namespace
} // namespace Halvoren::Test
