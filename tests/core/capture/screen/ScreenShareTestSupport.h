#pragma once

#include "capture/CaptureRoomDelegate.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "support/FrameSink.h"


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

} // namespace Halvoren::Test
