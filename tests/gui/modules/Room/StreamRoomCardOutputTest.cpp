// A stream's pictures played out on a video card, through the room model and the card layer, on the
// loopback card driver loaded by path as a vendor driver would be: the output starts on the stream's
// item, the stream's frames are scheduled on the card, and stopping hands the card back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "capture/decklink/DeckLinkDevice.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "config/Configuration.h"
#include "gui/modules/Room/TestRoom.h"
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

TEST(StreamRoomCardOutputTest, AStreamsFramesArePlayedOutOnTheCardUntilStopped)
{
    ASSERT_NE(Control(), nullptr) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
    Control()->Reset();
    Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, HALVOREN_LOOPBACK_CARD_DRIVER);
    VideoFrameTransformer::CreateThreadPool();
    const auto manager = DeckLinkManager::Instance();
    ASSERT_EQ(manager->Init(), 0);
    Control()->AddCard({});
    ASSERT_TRUE(WaitFor([&] { return !manager->GetDeviceList().empty(); }));
    const uint64_t card = manager->GetDeviceList().back()->GetID();

    auto room = std::shared_ptr<TestRoom>(new TestRoom(), DeleteOnOwnThread());
    const auto item = room->AddIncoming("stream-1");
    room->StartDeckLinkOutput("stream-1", card, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                              DeckLinkUtils::GetDisplayMode(FourCC("Hp25"), false), VideoColorCharacteristics(),
                              false, false);
    ASSERT_NE(item->GetDeckLinkOutputDevice(), nullptr);
    // An unknown stream starts nothing.
    room->StartDeckLinkOutput("stream-2", card, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                              DeckLinkUtils::GetDisplayMode(FourCC("Hp25"), false), VideoColorCharacteristics(),
                              false, false);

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

    room.reset();
    manager->ShutDown();
    Control()->Reset();
    VideoFrameTransformer::DestroyThreadPool();
}

} // namespace
} // namespace Halvoren::Test
