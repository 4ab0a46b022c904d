// A stream's pictures played out on a video card, through the room model and the card layer, on the
// loopback card driver loaded by path as a vendor driver would be: the output starts on the stream's
// item, the stream's frames are scheduled on the card, and stopping hands the card back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QQmlEngine>

#include "capture/decklink/DeckLinkDevice.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "config/Configuration.h"
#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Stream/StreamController.h"
#include "support/WaitFor.h"
#include "support/videocard/LoopbackCardControl.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

namespace Halvoren::Test {
namespace {

Loopback::Control* Control()
{
    static void* handle = dlopen(HALVOREN_LOOPBACK_CARD_DRIVER, RTLD_NOW);
    static auto* control =
        handle ? reinterpret_cast<Loopback::Control* (*)()>(dlsym(handle, "HalvorenLoopbackCardControl"))() : nullptr;
    return control;
}

std::shared_ptr<VideoFrameBuffer> BlackFrame()
{
    auto frame = std::make_shared<YUV8FrameBuffer>(1920, 1080, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    return frame;
}

// One loopback card, found by the card layer through the driver path, and a room with one stream.
class StreamRoomCardOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Control(), nullptr) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
        Control()->Reset();
        Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, HALVOREN_LOOPBACK_CARD_DRIVER);
        VideoFrameTransformer::CreateThreadPool();
        ASSERT_EQ(manager->Init(), 0);
        Control()->AddCard({});
        ASSERT_TRUE(WaitFor([&] { return !manager->GetDeviceList().empty(); }));
        card = manager->GetDeviceList().back()->GetID();
        room = std::shared_ptr<TestRoom>(new TestRoom(), DeleteOnOwnThread());
        item = room->AddIncoming("stream-1");
    }
    void TearDown() override
    {
        item.reset();
        room.reset();
        manager->ShutDown();
        Control()->Reset();
        VideoFrameTransformer::DestroyThreadPool();
    }
    void Start(const std::string& streamId)
    {
        room->StartDeckLinkOutput(streamId, card, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                  DeckLinkUtils::GetDisplayMode(FourCC("Hp25"), false), VideoColorCharacteristics(),
                                  false, false);
    }

    const std::shared_ptr<DeckLinkManager> manager = DeckLinkManager::Instance();
    uint64_t card = 0;
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<StreamItem> item;
};

TEST_F(StreamRoomCardOutputTest, AStreamsFramesArePlayedOutOnTheCardUntilStopped)
{
    Start("stream-1");
    ASSERT_NE(item->GetDeckLinkOutputDevice(), nullptr);
    // An unknown stream starts nothing.
    Start("stream-2");

    // The frames the media thread hands the room reach the card's schedule.
    EXPECT_TRUE(WaitFor([&] {
        room->HandleVideoFrame("stream-1", BlackFrame());
        return Control()->Scheduled(0).size() >= 3;
    }));
    EXPECT_TRUE(item->IsDeckLinkOutputActive());

    room->StopDeckLinkOutput("stream-1");
    EXPECT_EQ(item->GetDeckLinkOutputDevice(), nullptr);
    EXPECT_FALSE(item->IsDeckLinkOutputActive());
    const size_t scheduled = Control()->Scheduled(0).size();
    room->HandleVideoFrame("stream-1", BlackFrame());
    QCoreApplication::processEvents();
    EXPECT_EQ(Control()->Scheduled(0).size(), scheduled);
}

// "Stop DeckLink" in a tile's menu stops the card's playout and hands the card back, as the room's own
// stop does: a new output on the card is a new one, not the one still holding it.
TEST_F(StreamRoomCardOutputTest, TheTilesStopEndsThePlayoutOnTheCard)
{
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    Start("stream-1");
    const auto first = item->GetDeckLinkOutputDevice();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        room->HandleVideoFrame("stream-1", BlackFrame());
        return first->IsCapturing();
    }));

    std::unique_ptr<StreamController> tile(StreamController::Create(&engine, item, nullptr, nullptr, false));
    ASSERT_NE(tile, nullptr);
    tile->stopDeckLinkOutput();
    EXPECT_EQ(item->GetDeckLinkOutputDevice(), nullptr);
    EXPECT_FALSE(first->IsCapturing()) << "the card still plays out";
    Start("stream-1");
    EXPECT_NE(item->GetDeckLinkOutputDevice(), first) << "the stopped output still holds the card";

    tile.reset();
    room->StopDeckLinkOutput("stream-1");
}

} // namespace
} // namespace Halvoren::Test
