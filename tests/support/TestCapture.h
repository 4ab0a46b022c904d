#pragma once

#include <memory>
#include <string>

#include "capture/StreamCapture.h"

namespace Halvoren::Test {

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
