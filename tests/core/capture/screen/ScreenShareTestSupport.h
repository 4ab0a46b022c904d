#pragma once

#include "capture/CaptureRoomDelegate.h"
#include "capture/StreamSettings.h"
#include "capture/screen/ScreenCapture.h"
#include "capture/screen/ScreenCaptureImpl.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "support/FrameSink.h"

#include <atomic>
#include <functional>
#include <memory>


namespace Halvoren::Test {

// A room that allows everything.
class OpenRoom : public CaptureRoomDelegate {
public:
    bool IsRoomAudioDisabled() const override { return false; }
    bool IsRoomAudioPlaybackMuted() const override { return false; }
    float GetRoomParticipantAudioPlaybackVolume() const override { return 1; }
    float GetRoomStreamAudioPlaybackVolume() const override { return 1; }
    bool IsRoomVideoDisabled() const override { return false; }
};

// Y, U and V of an I420 copy of the frame at a point.
struct YuvSample {
    int y, u, v;
};
inline YuvSample SampleI420(const RTC::VideoFrame& frame, int x, int y)
{
    auto i420 = frame.video_frame_buffer()->ToI420();
    return {i420->DataY()[y * i420->StrideY() + x], i420->DataU()[(y / 2) * i420->StrideU() + x / 2],
            i420->DataV()[(y / 2) * i420->StrideV() + x / 2]};
}

// A share of one source at its own size, in 8-bit 4:2:0 at 30 frames a second, without the cursor.
inline ScreenshareSettings Settings(int sourceType, int sourceId)
{
    ScreenshareSettings settings;
    settings.params.sourceType = sourceType;
    settings.params.hideCursor = true;
    settings.params.video.sourceID = sourceId;
    settings.params.video.resolution = kVideoResolutionNone;  // no box: pictures keep their size
    settings.params.video.frameRate = 30;
    settings.params.video.pixelFormat = kStreamPixelFormat8Bit420;
    settings.params.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    return settings;
}

// A share running through the screen-capture facade (the platform's capturer unless a factory is
// given), its frames in a sink, the end requests it made counted.
struct Share {
    explicit Share(ScreenshareSettings settings,
                   std::function<std::unique_ptr<ScreenCaptureImpl>()> factory = {})
        : capture(room, "screenShare|x11|me", std::move(factory))
    {
        capture.InitCapture();
        capture.AddRenderSink(&sink);
        QObject::connect(&capture, &Stream::ScreenCaptureInterface::EndRequested, [this](const std::string&) { ++ended; });
        capture.Init(std::move(settings));
    }
    ~Share() { capture.RemoveSink(&sink); }

    std::shared_ptr<OpenRoom> room = std::make_shared<OpenRoom>();
    FrameSink sink;
    std::atomic<int> ended{0};
    Stream::ScreenCapture capture;
};

} // namespace Halvoren::Test
