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
#include "support/JanusRoomSuite.h"
#include "support/videocard/LoopbackCardControl.h"
#include "video/PackedPixels.h"

namespace Halvoren::Test {
namespace {

Loopback::Control* Control()
{
    // The library is loaded on the first call and not closed again, so the control pointer stays
    // valid. SetUp gives the manager the same path, and dlopen of a library that is already loaded
    // yields that same instance, so a card added here is one the manager can find.
    static void* handle = dlopen(HALVOREN_LOOPBACK_CARD_DRIVER, RTLD_NOW);
    static auto* control =
        handle ? reinterpret_cast<Loopback::Control* (*)()>(dlsym(handle, "HalvorenLoopbackCardControl"))() : nullptr;
    return control;
}

// OnFrame runs while the test polls from its own thread, hence the atomics. The count goes up
// last, so a reader that sees ten frames also sees a size already written.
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

class VideoCardJanusTest : public JanusRoomSuite<VideoCardJanusTest> {
protected:
    void SetUp() override
    {
        JanusRoomSuite::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failure in the base
        // has to be looked up here.
        if (HasFatalFailure())
            return;
        ASSERT_NE(Control(), nullptr);
        Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, HALVOREN_LOOPBACK_CARD_DRIVER);
        // The sender publishes the card's input; starting the room starts the cards' discovery.
        StartRoom([this](const std::string&) {
            // cardID is read through the captured fixture when the lambda runs, so a run after
            // SetUp sees the card added below.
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
        card = Control()->AddCard({});
        // The newest card is the last of the list. The list needs a running manager, which is why
        // the room starts first.
        cardID = DeckLinkManager::Instance()->GetDeviceList().back()->GetID();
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
            // Ten-bit luma from 64 at the left edge to 64 + 719 * 876 / 720 = 938 at the right,
            // within the video range of 64 to 940; the chroma of 512 is neutral.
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
        // The clients leave while the card still delivers; the room stops after the feeder.
        LeaveAll();
        stop = true;
        // There is no thread to join if SetUp stopped early. One left joinable would end the
        // process when destroyed, and one still running could deliver to a card that Reset has
        // taken away.
        if (feeder.joinable())
            feeder.join();
        JanusRoomSuite::TearDown();
        Control()->Reset();
        DeckLinkManager::Instance()->ShutDown();
    }

    int card = 0;
    uint64_t cardID = 0;
    std::atomic<bool> stop{false};
    std::thread feeder;
};

TEST_F(VideoCardJanusTest, ReceiverGetsTheCardStreamsSize)
{
    DebugLog log;
    auto stream = ReceiveSendersStream("4421", log);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty());
    SizeSink sink;
    // The sink is declared before the watch and so outlives it. Ten frames take 0.4 s at 25 per
    // second; the rest of the 30 s is room for the connection to come up.
    StreamWatch watch(stream, &sink);
    EXPECT_TRUE(WaitFor([&] { return sink.frames >= 10; }, 30000)) << sink.frames << " frames\n" << log.Text();
    EXPECT_EQ(sink.width, 720);
    EXPECT_EQ(sink.height, 576);
}

} // namespace
} // namespace Halvoren::Test
