#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSegment.h"
#include "capture/StreamCapture.h"

namespace Halvoren::Test {

// Interleaved 16-bit samples as a block a source hands to its capture; the samples stay the caller's.
inline Stream::AudioSegment S16Segment(std::vector<int16_t>& samples, int rate, int channels, int64_t timestamp)
{
    Stream::AudioSegment segment;
    segment.planes = {reinterpret_cast<uint8_t*>(samples.data())};
    segment.sampleFormat = 1; // AV_SAMPLE_FMT_S16
    segment.sampleRate = rate;
    segment.channelCount = channels;
    segment.channelMask = channels == 1 ? 0x4 : 0x3; // front centre; front left and right
    segment.sampleCount = int(samples.size()) / channels;
    segment.timestamp = timestamp;
    return segment;
}

// A capture whose source is the test itself: it answers the source queries from the device settings
// it keeps (type Participant for device kind 1, Device for 0) and does nothing of its own.
class TestCapture : public StreamCapture {
public:
    explicit TestCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {}, int deviceKind = 1)
        : StreamCapture(std::move(roomDelegate))
    {
        settings.deviceKind = deviceKind;
        settings.video.sourceID = 0;
        settings.audio.sourceID = 0;
    }

    StreamType GetCaptureType() const override { return settings.GetBasicSettings().type; }
    BasicStreamSettings GetBasicStreamSettings() const override { return settings.GetBasicSettings(); }
    StreamSettings* GetStreamSettings() override { return &settings; }
    bool ShouldEmulateScreencast() const override { return false; }
    bool HasVideoSource() const override { return settings.video.sourceID >= 0; }
    bool HasAudioSource() const override { return settings.audio.sourceID >= 0; }
    void SetExportNextFrame() override {}
    void SetExportFrameFileName(const std::string&) override {}

    DeviceStreamSettings settings;
};

} // namespace Halvoren::Test
