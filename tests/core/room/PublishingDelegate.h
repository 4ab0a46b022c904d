/*
 * Makes a test client publish a generated picture: asked for its primary stream's settings,
 * PublishingDelegate gives a CameraSettings to the outgoing stream manager and returns that
 * class's basic settings.
 */
#pragma once

#include <memory>
#include <string>

#include "core/room/FakeRoomDelegate.h"
#include "room/OutgoingStreamManager.h"
#include "capture/StreamSettings.h"
#include "room/VideoRoom.h"

namespace Halvoren::Test {

// The settings of a participant's generated camera.
class CameraSettings : public StreamSettings {
public:
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override
    {
        return StreamIdentifier(StreamType::Participant, ownerId, {});
    }
    BasicStreamSettings GetBasicSettings() const override { return BasicStreamSettings(); }
    std::string GetSourceName() const override { return "Generated"; }
    std::shared_ptr<StreamSettings> Clone() const override { return std::make_shared<CameraSettings>(*this); }
};

// A participant whose primary stream is a generated camera.
class PublishingDelegate : public FakeRoomDelegate {
public:
    using FakeRoomDelegate::FakeRoomDelegate;
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        // The manager belongs to the process-wide VideoRoom, which several test clients share, so
        // the delegate's primaryStreamId tells whose stream the settings are for.
        VideoRoom::Instance()->GetOutgoingStreamManager()->ApplyStreamSettings(primaryStreamId, CameraSettings());
        return CameraSettings().GetBasicSettings();
    }
};

} // namespace Halvoren::Test
