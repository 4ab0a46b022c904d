// The lobby's camera preview: the chosen camera (the lavfi synthetic one) previewed in Conference mode
// only, while the camera is on; frames come on the capture's thread and reach the preview item on the
// GUI thread; ending the settings stops the capture. Labelled tsan: the hand-over runs under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "capture/device/CameraBackend.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace LobbyPreviewTesting {

class LobbyPreviewTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CameraBackend::SetCurrent(CreateSyntheticCameraBackend()); }
    static void TearDownTestSuite() { CameraBackend::SetCurrent(nullptr); }

    std::shared_ptr<LiveRoom> room = LiveRoom::Create();
};

TEST_F(LobbyPreviewTest, ThePreviewRunsInConferenceModeWhileTheCameraIsOn)
{
    struct Case {
        const char* name;
        RoomMode mode;
        bool cameraOn;
        int camera;
        bool runs;
    };
    const std::vector<Case> cases{
        {"conference, camera on", RoomMode::Conference, true, MainDeviceSettingsController::kDefaultDevice, true},
        {"conference, camera off", RoomMode::Conference, false, MainDeviceSettingsController::kDefaultDevice, false},
        {"conference, no camera", RoomMode::Conference, true, MainDeviceSettingsController::kNoDevice, false},
        {"stream only", RoomMode::StreamOnly, true, MainDeviceSettingsController::kDefaultDevice, false},
        {"view only", RoomMode::ViewOnly, true, MainDeviceSettingsController::kDefaultDevice, false},
        {"recording", RoomMode::Recording, true, MainDeviceSettingsController::kDefaultDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = std::make_shared<MainDeviceSettingsController>(room);
        VideoFrameController preview;
        settings->SetSelectedCameraID(c.camera);
        settings->SetCameraEnabled(c.cameraOn);
        settings->SetVideoFrameController(&preview);
        settings->UpdateCaptureState(c.mode);
        EXPECT_EQ(settings->IsPreviewRunning(), c.runs);
        EXPECT_EQ(preview.IsVideoFrameEnabled(), c.cameraOn);
        if (c.runs) {
            ASSERT_TRUE(WaitFor([&] { return preview.IsFrameAvailable(); }));
            EXPECT_GT(preview.GetSourceWidth(), 0);
        } else {
            WaitFor([] { return false; }, 300);
            EXPECT_FALSE(preview.IsFrameAvailable());
        }
        // Switching the camera off ends the preview; on again, it comes back.
        settings->SetCameraEnabled(false);
        EXPECT_FALSE(settings->IsPreviewRunning());
        EXPECT_FALSE(preview.IsFrameAvailable());
        settings->SetCameraEnabled(true);
        EXPECT_EQ(settings->IsPreviewRunning(), c.runs || (c.mode == RoomMode::Conference &&
                                                           c.camera != MainDeviceSettingsController::kNoDevice));
        // Ending the settings stops the capture; no frame arrives afterwards.
        settings->terminate();
        EXPECT_FALSE(settings->IsPreviewRunning());
        WaitFor([] { return false; }, 200);
        EXPECT_FALSE(preview.IsFrameAvailable());
    }
}

} // namespace LobbyPreviewTesting
