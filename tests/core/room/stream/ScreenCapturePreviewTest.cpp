/*
 * Drives the screen capture preview through the room's own outgoing stream manager, whose capture
 * factory is swapped for one that makes test captures and records them. The test asks for two
 * sources, compares the recorded settings, pushes a frame in by stream ID, then lets one provider
 * go and stops the preview to see both captures ended. Capture, provider and record are tied
 * together by the stream ID.
 */
#include "room/stream/ScreenCapturePreview.h"

#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <map>

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Counts the captures the stream manager makes and ends, with the settings each was made with.
struct Captures {
    Captures()
    {
        manager = VideoRoom::Instance()->GetOutgoingStreamManager();
        // The record is keyed by stream ID, and settings that are not screenshare settings leave
        // no entry in it.
        manager->SetCaptureFactory([this](const std::string& streamId, const StreamSettings& settings) {
            auto capture = std::make_shared<Ended>(this, streamId);
            if (const auto* screen = dynamic_cast<const ScreenshareSettings*>(&settings))
                made[streamId] = *screen;
            return capture;
        });
    }
    ~Captures()
    {
        // Captures end while this object still exists, as each of them counts its shutdown through
        // a bare owner pointer. Only then is the factory, which holds this as well, replaced by an
        // empty one.
        manager->EndAllCaptures();
        manager->SetCaptureFactory({});
    }

    struct Ended : TestCapture {
        Ended(Captures* owner, std::string id) : owner(owner), id(std::move(id)) {}
        void ShutDownCapture() override
        {
            ++owner->ended[id];
            TestCapture::ShutDownCapture();
        }
        Captures* owner;
        std::string id;
    };

    std::shared_ptr<OutgoingStreamManager> manager;
    std::map<std::string, ScreenshareSettings> made;
    std::map<std::string, int> ended;
};

TEST(ScreenCapturePreview, OneCapturePerSourceEndedWithItsProvider)
{
    // Declared before the preview and so destroyed after it, which keeps the record there for
    // captures that end with the preview.
    Captures captures;
    ScreenCapturePreview preview;
    auto screen = preview.StartCapture(1, QSize(256, 256), 5, false);
    ASSERT_TRUE(screen);
    // Size and frame rate differ from the first call, yet the source number and the last flag
    // alone pick the provider. The settings checked below are still those of the first call, with
    // 5 frames a second.
    EXPECT_EQ(preview.StartCapture(1, QSize(640, 360), 30, false), screen) << "same source, same provider";
    auto window = preview.StartCapture(1, QSize(256, 256), 5, true);
    ASSERT_TRUE(window);
    EXPECT_NE(window->GetStreamID(), screen->GetStreamID());
    EXPECT_EQ(captures.made.size(), 2u);

    // The preview's settings: a thumbnail of the source, no cursor, no sound, on the CPU.
    const auto& settings = captures.made.at(screen->GetStreamID()).params;
    EXPECT_EQ(settings.sourceType, 0);
    EXPECT_EQ(settings.video.sourceID, 1);
    EXPECT_EQ(settings.video.resolution, k480p);
    EXPECT_EQ(settings.video.frameRate, 5);
    EXPECT_TRUE(settings.hideCursor);
    EXPECT_FALSE(settings.captureDesktopAudio);
    EXPECT_FALSE(settings.video.enableTessaline);
    EXPECT_EQ(settings.maxBitRate, StreamUtils::GetDefaultBitRateForResolution(256, 256));
    EXPECT_EQ(captures.made.at(window->GetStreamID()).params.sourceType, 1);

    // Frames reach their own provider only.
    auto frame = VideoFrameBuffer::FromWebRTCFrame(
        RTC::VideoFrame::Builder().set_video_frame_buffer(RTC::I420Buffer::Create(64, 64)).build());
    ASSERT_TRUE(frame);
    int changes = 0;
    QObject::connect(screen.get(), &ScreenCapturePreviewFrameProvider::CurrentFrameChanged, [&] { ++changes; });
    preview.UpdateFrame(screen->GetStreamID(), frame);
    preview.UpdateFrame("screenShare|other|me", frame);
    EXPECT_EQ(screen->GetCurrentFrame(), frame);
    EXPECT_EQ(window->GetCurrentFrame(), nullptr);
    EXPECT_EQ(changes, 1);

    // The last holder lets go: the capture ends and the ID is no preview any more.
    const std::string screenId = screen->GetStreamID();
    // The ID was copied first because the provider is gone after this line. The test holds the
    // last shared reference, so a preview that kept one of its own would leave the count at 0.
    screen.reset();
    EXPECT_EQ(captures.ended[screenId], 1);
    EXPECT_FALSE(preview.IsCaptureAvailable(screenId));
    EXPECT_TRUE(preview.IsCaptureAvailable(window->GetStreamID()));

    // Stop has to end a capture even though its provider, window, is still held here. The second
    // call has nothing left to end.
    preview.Stop();
    EXPECT_EQ(captures.ended[window->GetStreamID()], 1);
    EXPECT_FALSE(preview.IsCaptureAvailable(window->GetStreamID()));
    preview.Stop();
}

} // namespace
