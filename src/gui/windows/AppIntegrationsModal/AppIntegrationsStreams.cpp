/*
 * Answers the integration window's stream requests from the live room. Questions and the NDI
 * dialog go through a weakly held room host, while starting and stopping go to the VideoRoom
 * singleton. Once the host is gone, questions answer false and starts return an empty identifier.
 */
#include "AppIntegrationsStreams.h"

#include "backend/DAMIntegrationType.h"
#include "capture/StreamSettings.h"
#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/Room/RoomAccess.h"
#include "room/VideoRoom.h"

namespace {

class RoomStreams : public AppIntegrationsStreams {
public:
    explicit RoomStreams(std::weak_ptr<RoomModalHost> room) : room_(std::move(room)) {}

    bool IsStreamStartAllowed(Halvoren::StreamType type) override
    {
        const auto host = room_.lock();
        const auto information = host ? host->GetInformation() : nullptr;
        if (!information)
            return false;
        // Missing access information does not refuse the start; the decision then falls to the
        // room's rule below.
        const auto access = information->GetRoomAccess();
        if (access && access->UserIsViewerOnly())
            return false;
        // The room's own rule, as its tool bar asks it: one per kind unless parallel streams run.
        return host->IsStreamStartAllowed(type);
    }
    std::string StartOutgoingStream(const Halvoren::StreamSettings& settings) override
    {
        const auto host = room_.lock();
        const auto information = host ? host->GetInformation() : nullptr;
        if (!information)
            return {};
        // The identifier is built from the user's ID, hence the need for room information. It is
        // returned only when the start succeeded, so a non-empty result can be handed to
        // StopOutgoingStream later.
        const std::string id = settings.GenerateStreamID(information->GetUserID()).ToString(true);
        return Halvoren::VideoRoom::Instance()->StartOutgoingStream(settings, id) ? id : std::string();
    }
    void StopOutgoingStream(const std::string& streamId) override
    {
        // Needs no host, so a stream can still be stopped after the room's host has gone.
        Halvoren::VideoRoom::Instance()->StopOutgoingStream(streamId);
    }
    void StopAllStreamsOfType(Halvoren::StreamType type) override
    {
        Halvoren::VideoRoom::Instance()->StopAllStreamsOfType(type);
    }
    bool IsStreamTypeBeingCaptured(Halvoren::StreamType type) override
    {
        const auto room = room_.lock();
        return room && room->IsStreamTypeBeingCaptured(type, Halvoren::DAMIntegrationType{});
    }
    void ShowNDIModal() override
    {
        if (const auto room = room_.lock())
            room->AskForNDIModal();
    }
    bool HasSourcePreviewForDevice(int deviceId) override
    {
        const auto room = room_.lock();
        return room && room->HasSourcePreviewForDevice(deviceId);
    }

private:
    std::weak_ptr<RoomModalHost> room_;
};

} // namespace

// RoomStreams is local to this source, so callers see just the interface.
std::unique_ptr<AppIntegrationsStreams> MakeRoomStreams(std::weak_ptr<RoomModalHost> room)
{
    return std::make_unique<RoomStreams>(std::move(room));
}
