// A video I/O card's input, from the loopback driver, published into a real Janus as a stream and
// received by a second client, inside a network namespace of the test's own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>

#include "capture/decklink/DeckLinkCapture.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkVideoFrame.h"
#include "config/Configuration.h"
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
#include "support/videocard/LoopbackCardControl.h"
#include "video/PackedPixels.h"

namespace Halvoren::Test {
namespace {

Loopback::Control* Control()
{
    static void* handle = dlopen(HALVOREN_LOOPBACK_CARD_DRIVER, RTLD_NOW);
    static auto* control =
        handle ? reinterpret_cast<Loopback::Control* (*)()>(dlsym(handle, "HalvorenLoopbackCardControl"))() : nullptr;
    return control;
}

struct SizeSink : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        width = frame.width();
        height = frame.height();
        ++frames;
    }
    std::atomic<int> frames{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
};

class VideoCardJanusTest : public JanusSuite<VideoCardJanusTest> {
protected:
    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(Control(), nullptr);
        Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, HALVOREN_LOOPBACK_CARD_DRIVER);
        media = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(media); // starts the cards' discovery
        card = Control()->AddCard({});
        cardID = DeckLinkManager::Instance()->GetDeviceList().back()->GetID();
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [this, generated = GeneratedCapture::Factory(160, 120)](const std::string& streamId,
                                                                    const StreamSettings& settings) {
                if (streamId.find("sender") == std::string::npos)
                    return generated(streamId, settings);
                DeckLinkStreamSettings cardSettings;
                cardSettings.deviceID = cardID;
                cardSettings.displayMode = DeckLinkDisplayMode(2); // PAL
                cardSettings.video.pixelFormat = kStreamPixelFormat8Bit420;
                cardSettings.video.colorCharacteristics = VideoColorCharacteristics::BT709();
                auto capture = std::make_shared<Stream::DeckLinkCapture>();
                if (!capture->Init(cardSettings))
                    return std::shared_ptr<StreamCapture>();
                return std::static_pointer_cast<StreamCapture>(capture);
            });
        // The card's signal: PAL frames of a grey ramp at their rate.
        feeder = std::thread([this] {
            Loopback::InputFrame frame;
            frame.mode = FourCC("pal ");
            frame.format = bmdFormat10BitYUV;
            frame.width = 720;
            frame.height = 576;
            frame.rowBytes = DeckLinkVideoFrame::RowBytesFor(frame.format, 720);
            frame.bytes.assign(size_t(frame.rowBytes) * 576, 0);
            std::vector<uint16_t> y(720 * 576), c(360 * 576, 512);
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = uint16_t(64 + (i % 720) * 876 / 720);
            PackedPixels::PackV210({{y.data(), c.data(), c.data()}, {720, 360, 360}}, frame.bytes.data(), frame.rowBytes,
                                   720, 576, nullptr);
            while (!stop) {
                Control()->DeliverFrame(card, frame);
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
    }
    void TearDown() override
    {
        for (auto& connection : connections) {
            connection->Disconnect();
            connection->Terminate();
        }
        connections.clear();
        stop = true;
        if (feeder.joinable())
            feeder.join();
        VideoRoom::Instance()->Terminate();
        Control()->Reset();
        DeckLinkManager::Instance()->ShutDown();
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
    int card = 0;
    uint64_t cardID = 0;
    std::atomic<bool> stop{false};
    std::thread feeder;
};

TEST_F(VideoCardJanusTest, ReceiverGetsTheCardStreamsSize)
{
    DebugLog log;
    auto sender = Join("4421", "sender");
    ASSERT_TRUE(WaitFor([&] { return sender->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    auto receiver = Join("4421", "receiver");
    ASSERT_TRUE(WaitFor([&] { return receiver->LastParticipantList().size() == 1; }, 15000)) << log.Text();
    const std::string cardStream = receiver->LastParticipantList()[0];
    ASSERT_TRUE(WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + cardStream) > 0; }, 20000));
    auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(cardStream);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty());
    SizeSink sink;
    stream->GetVideoTracks().front()->AddOrUpdateSink(&sink, RTC::VideoSinkWants());
    EXPECT_TRUE(WaitFor([&] { return sink.frames >= 10; }, 30000)) << sink.frames << " frames\n" << log.Text();
    EXPECT_EQ(sink.width, 720);
    EXPECT_EQ(sink.height, 576);
    stream->GetVideoTracks().front()->RemoveSink(&sink);
}

} // namespace
} // namespace Halvoren::Test
