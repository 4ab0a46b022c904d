// The camera-and-microphone capture on the synthetic camera and the test sound server's microphone:
// what Init starts and restarts, what a missing device or an unknown size leaves, and how a device
// that goes away is found again.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "capture/device/AudioCaptureDevices.h"
#include "capture/device/CameraBackend.h"
#include "capture/device/DeviceCapture.h"
#include "core/room/RoomTestSupport.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// Two synthetic cameras, the second of which can be unplugged.
class PluggableCameras : public CameraBackend {
public:
    // The list is built anew on each call, so flipping the flag takes effect at the next listing.
    // The removed entry is the last of two, which leaves the first camera as the default.
    std::vector<CameraDeviceInfo> ListDevices() override
    {
        auto devices = synthetic->ListDevices();
        if (unplugged)
            devices.pop_back();
        return devices;
    }
    // The flag plays no part here: unplugging only hides a camera from the list.
    Input InputFor(const CameraDeviceInfo& device, const CameraFormats::Format& format,
                   CameraFormats::FrameInterval interval) override
    {
        return synthetic->InputFor(device, format, interval);
    }
    std::shared_ptr<CameraBackend> synthetic = CreateSyntheticCameraBackend(2);
    // Atomic because a capture may list devices from a thread other than the one that flips it.
    std::atomic<bool> unplugged {false};
};

// Counts the frames a capture renders and keeps the last size.
class FrameCounter : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    // The size is stored before the count goes up, so a test that has waited for a number of
    // frames reads a size that is already set.
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        width = frame.width();
        height = frame.height();
        ++frames;
    }
    std::atomic<int> frames {0};
    std::atomic<int> width {0};
    std::atomic<int> height {0};
};

// The fixture looks up the identifiers anew for each test, because settings name devices by
// identifier and not by position. The capture and its sink are members, so TearDown has to part
// them before they are destroyed.
class DeviceCaptures : public testing::Test {
protected:
    void SetUp() override
    {
        // The backend must be in place before the first listing, or the list would come from the
        // one chosen by configuration.
        CameraBackend::SetCurrent(cameras);
        const auto list = Stream::DeviceCapture::GetAvailableVideoDevices();
        ASSERT_EQ(list.size(), 2u);
        firstCamera = list[0].index;
        secondCamera = list[1].index;
        const auto microphone = AudioCaptureDevices::GetDefaultDevice();
        ASSERT_TRUE(microphone);
        microphoneIndex = microphone->index;
        capture.AddRenderSink(&counter);
    }
    void TearDown() override
    {
        // The counter is declared after the capture and so destroyed before it; removing it first
        // ensures that no frame reaches a sink that is gone.
        capture.RemoveSink(&counter);
        capture.ShutDownCapture();
        CameraBackend::SetCurrent(nullptr);
    }
    // An identifier of -1 leaves that device out, for the camera and the microphone alike. Restart
    // tests rely on the fixed audio values: two calls with equal arguments give equal settings.
    DeviceStreamSettings Settings(int camera, int microphone, StreamVideoResolution resolution = k720p, double rate = 30)
    {
        DeviceStreamSettings settings;
        settings.deviceKind = 1;
        settings.video.sourceID = camera;
        settings.video.resolution = resolution;
        settings.video.frameRate = rate;
        settings.audio.sourceID = microphone;
        settings.audio.sampleRate = StreamAudioSampleRate48000;
        settings.audio.channelLayout = StreamAudioChannelLayoutStereo;
        return settings;
    }

    std::shared_ptr<PluggableCameras> cameras = std::make_shared<PluggableCameras>();
    int firstCamera = -1;
    int secondCamera = -1;
    int microphoneIndex = -1;
    Stream::DeviceCapture capture;
    FrameCounter counter;
};

TEST_F(DeviceCaptures, WhatInitStartsForEachChoiceOfDevices)
{
    struct Case {
        const char* what;
        // 0 stands in for the second camera, whose identifier is known only at run time; any other
        // value is passed on unchanged.
        int camera;
        StreamVideoResolution resolution;
        bool capturing;
        bool found; // the camera is in the list, so it has a name
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no devices", -1, k720p, false, false, nullptr},
        // An index that no camera has: nothing runs, so the capture must not claim to capture.
        {"a camera that is not there", 12345, k720p, false, false, nullptr},
        {"a resolution none of the five", 0, static_cast<StreamVideoResolution>(600), false, true,
         "resolution 600 is none of 480, 720, 1080, 1440, 2160"},
        {"the second camera at 720p", 0, k720p, true, true, nullptr},
    };
    for (const auto& c : cases) {
        DebugLog log;
        // A new log for each case, so a message from an earlier one cannot satisfy the check.
        Stream::DeviceCapture fresh;
        const int camera = c.camera == 0 ? secondCamera : c.camera;
        // Init succeeds in all four cases, even if nothing runs afterwards. Its result therefore
        // says nothing about a running camera; IsCapturing does.
        EXPECT_TRUE(fresh.Init(Settings(camera, -1, c.resolution), false)) << c.what;
        // Having a source means that one was asked for, not that it works: 12345 counts as a
        // source while the capture stays idle.
        EXPECT_EQ(fresh.HasVideoSource(), camera >= 0) << c.what;
        EXPECT_FALSE(fresh.HasAudioSource()) << c.what;
        EXPECT_EQ(fresh.IsCapturing(), c.capturing) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        }
        // The name depends on the list alone. The camera with the resolution of 600 has one
        // although it does not start.
        EXPECT_EQ(fresh.GetVideoDeviceName().has_value(), c.found) << c.what;
        fresh.ShutDownCapture();
        EXPECT_FALSE(fresh.IsCapturing()) << c.what;
    }
}

TEST_F(DeviceCaptures, InitRestartsOnlyWhatChanged)
{
    // The log opens before the first Init, so the counts in the steps below already include that
    // first start.
    DebugLog log;
    ASSERT_TRUE(capture.Init(Settings(firstCamera, microphoneIndex), false));
    EXPECT_TRUE(capture.IsCapturing());
    // Waiting for frames ensures that the camera has opened and logged its format before the first
    // step counts those lines.
    ASSERT_TRUE(WaitFor([&] { return counter.frames >= 3; }, 10000));
    EXPECT_EQ(counter.width, 1280);
    EXPECT_EQ(counter.height, 720);
    EXPECT_EQ(capture.GetAudioDeviceName(), std::optional<std::string>("HalvorenMic"));

    struct Step {
        const char* what;
        DeviceStreamSettings settings;
        size_t cameraStarts;     // "ActiveDeviceFormat" lines so far
        size_t microphoneStarts; // "Starting audio capture" lines so far
        size_t videoEnabled;     // the capture's own "Enabling video capture" lines so far
        size_t videoDisabled;    // and its "Disabling video capture" lines
    };
    // Keeps the 15 frames per second of the step before, so that nothing but the microphone's
    // sample rate differs from it.
    auto microphoneAt44100 = [&] {
        auto settings = Settings(firstCamera, microphoneIndex, k720p, 15);
        settings.audio.sampleRate = StreamAudioSampleRate44100;
        return settings;
    };
    // Built on the previous step's settings for the same reason: the camera is the only thing
    // taken away.
    auto noCamera = microphoneAt44100();
    noCamera.video.sourceID = -1;
    // The counts are running totals. The frame rate raises the camera's from 1 to 2 and leaves the
    // microphone at 1; the sample rate then raises the microphone's to 2 and leaves the camera at
    // 2. A restart is no disabling: that count moves only when the camera is gone.
    const std::vector<Step> steps = {
        {"the same settings again", Settings(firstCamera, microphoneIndex), 1, 1, 1, 0},
        {"only the frame rate", Settings(firstCamera, microphoneIndex, k720p, 15), 2, 1, 2, 0},
        {"only the microphone's rate", microphoneAt44100(), 2, 2, 2, 0},
        {"no camera any more", noCamera, 2, 2, 2, 1},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(capture.Init(step.settings, false)) << step.what;
        // The camera's line may come after Init has returned, so the test waits until the total is
        // reached; the exact comparison after it catches a start too many.
        EXPECT_TRUE(WaitFor([&] { return log.CountOf("ActiveDeviceFormat") >= step.cameraStarts; })) << step.what;
        EXPECT_EQ(log.CountOf("ActiveDeviceFormat"), step.cameraStarts) << step.what;
        EXPECT_EQ(log.CountOf("Starting audio capture"), step.microphoneStarts) << step.what;
        EXPECT_EQ(log.CountOf("[DeviceCapture] Enabling video capture"), step.videoEnabled) << step.what;
        EXPECT_EQ(log.CountOf("[DeviceCapture] Disabling video capture"), step.videoDisabled) << step.what;
    }
    // The microphone is still in the last settings, so capturing here means that the camera runs.
    EXPECT_FALSE(capture.IsCapturing());
    // Two of the four steps leave the video settings alone: the repeated ones and the change of
    // the microphone's rate.
    EXPECT_EQ(log.CountOf("Video capture not updated"), 2u);
}

TEST_F(DeviceCaptures, AnUnpluggedCameraIsReplacedByTheDefaultOne)
{
    DebugLog log;
    QSignalSpy cameraChanges(&capture, &Stream::DeviceCaptureInterface::VideoCaptureDeviceChanged);
    ASSERT_TRUE(capture.Init(Settings(secondCamera, microphoneIndex), false));
    ASSERT_EQ(capture.GetVideoDeviceName(), std::optional<std::string>("Synthetic Camera 2"));
    // Init may have signalled its own choice of camera; clearing the spy makes the count below
    // stand for the replacement alone.
    cameraChanges.clear();

    cameras->unplugged = true;
    // The update is called directly, as the flag only changes the next listing and tells nobody.
    capture.UpdateVideoDeviceSelection();
    EXPECT_TRUE(log.Contains("Video source updated: " + std::to_string(firstCamera) + " (was " +
                             std::to_string(secondCamera) + ")"));
    EXPECT_EQ(capture.GetVideoDeviceName(), std::optional<std::string>("Synthetic Camera"));
    EXPECT_EQ(cameraChanges.count(), 1);
    EXPECT_TRUE(capture.IsCapturing());
    // Every device-list change restarts the microphone too.
    EXPECT_EQ(log.CountOf("Starting audio capture"), 2u);
    // The counter already holds frames from the camera that went away, so only frames beyond this
    // mark show that the replacement delivers.
    const int before = counter.frames;
    EXPECT_TRUE(WaitFor([&] { return counter.frames >= before + 3; }, 10000));

    // Plugged in again, the camera chosen now is kept: it is still listed under its name.
    cameras->unplugged = false;
    // The second camera is back in the list, but the selection does not return to it.
    capture.UpdateVideoDeviceSelection();
    EXPECT_EQ(capture.GetVideoDeviceName(), std::optional<std::string>("Synthetic Camera"));
}

} // namespace
} // namespace Halvoren::Test
