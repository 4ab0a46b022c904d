// The lobby's camera preview: a capture of the chosen camera (the lavfi synthetic one) in Conference
// mode only, shown while the camera is on; frames come on the capture's thread through the room and reach
// the preview item on the GUI thread; ending the settings ends the capture. Labelled tsan: the hand-over runs under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "capture/device/CameraBackend.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "support/WaitFor.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace LobbyPreviewTesting {

class LobbyPreviewTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CameraBackend::SetCurrent(CreateSyntheticCameraBackend()); }
    static void TearDownTestSuite() { CameraBackend::SetCurrent(nullptr); }
    // The preview is a capture of the room's outgoing streams, whose frames reach the room.
    void SetUp() override { VideoRoom::Instance()->Init(std::weak_ptr<VideoRoomDelegate>(room)); }
    void TearDown() override { VideoRoom::Instance()->GetOutgoingStreamManager()->Deinit(); }

    std::shared_ptr<LiveRoom> room = LiveRoom::Create();
};

TEST_F(LobbyPreviewTest, ThePreviewRunsInConferenceModeAndShowsTheCameraWhileItIsOn)
{
    struct Case {
        const char* name;
        RoomMode mode;
        bool cameraOn;
        int camera;
        bool runs;
        bool shows;
    };
    const int synthetic = MainDeviceSettingsController::kDefaultDevice;
    const std::vector<Case> cases{
        {"conference, camera on", RoomMode::Conference, true, synthetic, true, true},
        {"conference, camera off", RoomMode::Conference, false, synthetic, true, false},
        {"conference, no camera", RoomMode::Conference, true, MainDeviceSettingsController::kNoDevice, true, false},
        {"stream only", RoomMode::StreamOnly, true, synthetic, false, false},
        {"view only", RoomMode::ViewOnly, true, synthetic, false, false},
        {"recording", RoomMode::Recording, true, synthetic, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room->GetRoomDialogs()->CreateMainDeviceSettingsController(false);
        const auto settings = room->GetRoomDialogs()->GetMainDeviceSettingsController();
        VideoFrameController preview;
        settings->SetSelectedCameraID(c.camera);
        settings->SetCameraEnabled(c.cameraOn);
        settings->SetVideoFrameController(&preview);
        settings->UpdateCaptureState(c.mode);
        EXPECT_EQ(settings->IsPreviewRunning(), c.runs);
        EXPECT_EQ(preview.IsVideoFrameEnabled(), c.cameraOn);
        if (c.shows) {
            ASSERT_TRUE(WaitFor([&] { return preview.IsFrameAvailable(); }));
            EXPECT_GT(preview.GetSourceWidth(), 0);
        } else {
            WaitFor([] { return false; }, 300);
            EXPECT_FALSE(preview.IsFrameAvailable());
        }
        // The camera switched off leaves the preview empty; on again, the picture comes back.
        settings->SetCameraEnabled(false);
        EXPECT_FALSE(preview.IsFrameAvailable());
        settings->SetCameraEnabled(true);
        if (c.shows) {
            ASSERT_TRUE(WaitFor([&] { return preview.IsFrameAvailable(); }));
        }
        // Ending the settings ends the capture; no frame arrives afterwards.
        settings->terminate();
        EXPECT_FALSE(settings->IsPreviewRunning());
        WaitFor([] { return false; }, 200);
        EXPECT_FALSE(preview.IsFrameAvailable());
    }
}

} // namespace LobbyPreviewTesting
