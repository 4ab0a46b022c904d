// The devices a user joins a room with: the default camera and microphone unless the saved device
// settings say otherwise, a device switched off without its source. Cameras from a device list of the test's own behind the camera
// interface, microphones from the test's PulseAudio server.
#include <gtest/gtest.h>

#include "capture/StreamUtils.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/StreamSourceUtils.h"
#include "support/TwoCameras.h"

using namespace Halvoren;
using namespace Halvoren::Test;
namespace Config = Halvoren::Configuration;

namespace {

using ParticipantDeviceSettingsTest = TwoCamerasTest;

// Each row is saved through the configuration keys, loaded back with LoadStreamSettingsFromConfig,
// and compared by source index. The expected indexes are looked up at run time, because the
// microphone comes from a live sound server and its number is not fixed.
TEST_F(ParticipantDeviceSettingsTest, SavedChoicesTable)
{
    // Both lookups are asserted before anything else, since the rows below dereference them for
    // the index and the name.
    const auto microphone = StreamSourceUtils::GetAudioCaptureDeviceDefault();
    ASSERT_TRUE(microphone) << "the test's sound server has a microphone";
    const auto defaultCamera = StreamSourceUtils::GetVideoCaptureDeviceDefault();
    ASSERT_TRUE(defaultCamera);
    struct Case {
        const char* name;
        // An empty optional means the key is not written at all, which differs from saving "None"
        // or false: with nothing saved the default device is expected, with "None" no device.
        std::optional<std::string> cameraName;
        std::optional<bool> cameraOn;
        std::optional<std::string> micName;
        std::optional<bool> micOn;
        // Expected source indexes. -1 stands for no device: switched off, none chosen, or a saved
        // name that matches nothing. A name that is gone does not fall back to the default.
        int camera;
        int mic;
    };
    const int mic = microphone->index;
    const int camera = defaultCamera->index;
    const std::vector<Case> cases{
        {"nothing saved: the default camera and microphone", {}, {}, {}, {}, camera, mic},
        {"switched on, no camera named", {}, true, {}, {}, camera, mic},
        {"switched off, no camera named", {}, false, {}, {}, -1, mic},
        {"a chosen camera", "Desk Cam", {}, {}, {}, Camera("Desk Cam"), mic},
        {"a chosen camera, case folded", "desk cam", true, {}, {}, Camera("Desk Cam"), mic},
        {"a chosen camera switched off", "Desk Cam", false, {}, {}, -1, mic},
        {"the default camera", "Default: Front Cam", {}, {}, {}, defaultCamera->index, mic},
        {"no camera chosen", "None", true, {}, {}, -1, mic},
        {"a camera that is gone", "Gone Cam", {}, {}, {}, -1, mic},
        {"a chosen microphone", {}, {}, microphone->name, {}, camera, mic},
        {"the microphone switched off", {}, {}, {}, false, camera, -1},
        {"no microphone chosen", {}, {}, "none", {}, camera, -1},
        {"a microphone that is gone", {}, {}, "Gone Mic", {}, camera, -1},
    };
    for (const Case& c : cases) {
        // gtest has already run SetUp once before the body. It runs again for each row because a
        // row writes only the keys it names: the row with only a microphone chosen expects the
        // default camera, and would otherwise meet the camera name saved by an earlier row.
        SetUp();
        if (c.cameraName)
            Config::SetPropertyString(Config::CameraNameConfigKey, *c.cameraName);
        if (c.cameraOn)
            Config::SetPropertyBool(Config::CameraEnabledConfigKey, *c.cameraOn);
        if (c.micName)
            Config::SetPropertyString(Config::MicNameConfigKey, *c.micName);
        if (c.micOn)
            Config::SetPropertyBool(Config::MicEnabledConfigKey, *c.micOn);
        const DeviceStreamSettings settings = MainDeviceSettingsController::LoadStreamSettingsFromConfig();
        // The kind stays 1 in the rows where the camera or the microphone resolves to -1, so a
        // missing device must not change it.
        EXPECT_EQ(settings.deviceKind, 1) << c.name;
        EXPECT_EQ(settings.video.sourceID, c.camera) << c.name;
        EXPECT_EQ(settings.audio.sourceID, c.mic) << c.name;
        // The microphone's own rate, one channel.
        EXPECT_EQ(settings.audio.sampleRate, StreamAudioSampleRateNone) << c.name;
        EXPECT_EQ(settings.audio.channelLayout, StreamAudioChannelLayoutMono) << c.name;
    }
}

TEST_F(ParticipantDeviceSettingsTest, QualityPresetsTable)
{
    struct Case {
        std::optional<int> preset;
        StreamVideoResolution resolution;
        double frameRate;
    };
    // Presets 0, 1 and 2 are the known ones. A missing key and the values outside that range, 9
    // and -3, all give the same result as preset 1: 720p at 30 frames.
    for (const Case& c : std::vector<Case>{{{}, k720p, 30}, {0, k480p, 30}, {1, k720p, 30}, {2, k1080p, 60}, {9, k720p, 30},
                                           {-3, k720p, 30}}) {
        if (c.preset)
            Config::SetPropertyInt(Config::CameraQualityPresetConfigKey, *c.preset);
        else
            Config::RemoveProperty(Config::CameraQualityPresetConfigKey);
        const auto settings = MainDeviceSettingsController::LoadStreamSettingsFromConfig();
        EXPECT_EQ(settings.video.resolution, c.resolution) << c.preset.value_or(-100);
        EXPECT_EQ(settings.video.frameRate, c.frameRate) << c.preset.value_or(-100);
        // The bit rate follows from the resolution alone, so preset 2 expects the plain 1080p
        // default although it runs at 60 frames.
        EXPECT_EQ(settings.maxBitRate, StreamUtils::GetDefaultBitRateForResolution(c.resolution));
    }
}

TEST_F(ParticipantDeviceSettingsTest, TheRoomJoinsWithTheSavedDevicesOnce)
{
    Config::SetPropertyString(Config::CameraNameConfigKey, "Desk Cam");
    auto room = std::make_shared<TestRoom>();
    room->SetUserID(UserId("me"));
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const BasicStreamSettings first = room->ApplyPrimaryOutgoingStreamSettings();
    EXPECT_EQ(first.video.sourceID, Camera("Desk Cam"));
    // Only the presence of a microphone is checked here, as none was saved by name; -1 would mean
    // that none was found.
    EXPECT_GE(first.audio.sourceID, 0);

    // A reconnection keeps what the stream has, whatever was saved since.
    Config::SetPropertyBool(Config::CameraEnabledConfigKey, false);
    // Loading the configuration again would give -1 now, as in the row "a chosen camera switched
    // off" above. Getting Desk Cam back shows that the second call reuses the settings of the
    // first.
    EXPECT_EQ(room->ApplyPrimaryOutgoingStreamSettings().video.sourceID, Camera("Desk Cam"));
}

} // namespace
