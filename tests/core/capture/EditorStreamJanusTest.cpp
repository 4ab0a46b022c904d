// An editing application's picture and sound, written by the plug-in process, published into a real
// Janus as a stream and received by a second client, inside a network namespace of the test's own.
#include <gtest/gtest.h>

#include "EditorTestIds.h"
#include "capture/editor/OVLCapture.h"
#include "capture/editor/OVLSourceManager.h"
#include "core/room/FakeRoomDelegate.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "support/EditorPluginProcess.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"

namespace Halvoren::Test {
namespace {

class EditorStreamJanusTest : public JanusSuite<EditorStreamJanusTest> {
protected:
    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
            ASSERT_EQ(plugin.Send("open " + source.id + " " + channel), "ok");
        ASSERT_EQ(plugin.Send("metadata 1 320 240 BGRA 25 1 1 48000 2 1 1 1 0"), "ok");
        manager->UpdateSources();
        ASSERT_TRUE(manager->GetSourceWithID(source.id));
        media = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(media);
        // The sender publishes the editor's stream; the receiver a generated camera.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [this, generated = GeneratedCapture::Factory(160, 120)](const std::string& streamId,
                                                                    const StreamSettings& settings) {
                if (streamId.find("sender") == std::string::npos)
                    return generated(streamId, settings);
                OVLStreamSettings editor;
                editor.sourceID = source.id;
                editor.video.frameRate = 25;
                editor.video.pixelFormat = kStreamPixelFormat8Bit420;
                editor.video.colorCharacteristics = VideoColorCharacteristics::BT709();
                editor.audio.channelLayout = StreamAudioChannelLayoutStereo;
                auto capture = std::make_shared<Stream::OVLCapture>();
                capture->SetSourceManager(manager);
                if (!capture->Init(editor))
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

    EditorTestSource source{"OVL-Janus"};
    EditorPluginProcess plugin;
    std::shared_ptr<OVLSourceManager> manager = std::make_shared<OVLSourceManager>(
        std::vector<OVLSourceInfo>{{source.id, kOVLSourceTest, "Editor", {}}});
    RoomMediaServices services;
    std::shared_ptr<FakeRoomDelegate> media;
    std::vector<std::shared_ptr<VideoRoomConnection>> connections;
};

TEST_F(EditorStreamJanusTest, ReceiverSeesThePictureAndHearsTheTone)
{
    DebugLog log;
    plugin.SendWithoutAnswer("play 60 320 240 440");
    auto sender = Join("4411", "sender");
    ASSERT_TRUE(WaitFor([&] { return sender->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    auto receiver = Join("4411", "receiver");
    ASSERT_TRUE(WaitFor([&] { return receiver->LastParticipantList().size() == 1; }, 15000)) << log.Text();
    const std::string editorStream = receiver->LastParticipantList()[0];
    ASSERT_TRUE(WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + editorStream) > 0; }, 20000));
    auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(editorStream);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty() && !stream->GetAudioTracks().empty());
    MediaCounter counter;
    stream->GetVideoTracks().front()->AddOrUpdateSink(&counter, RTC::VideoSinkWants());
    stream->GetAudioTracks().front()->AddSink(&counter);
    EXPECT_TRUE(WaitFor([&] { return counter.Frames() >= 25 && counter.LoudBlocks() >= 50; }, 30000))
        << counter.Frames() << " frames, " << counter.LoudBlocks() << " loud blocks of " << counter.audioBlocks << "\n"
        << log.Text();
    EXPECT_EQ(counter.width, 320);
    EXPECT_NEAR(counter.ToneHz(), 440.0, 10.0);
    stream->GetVideoTracks().front()->RemoveSink(&counter);
    stream->GetAudioTracks().front()->RemoveSink(&counter);
}

} // namespace
} // namespace Halvoren::Test
