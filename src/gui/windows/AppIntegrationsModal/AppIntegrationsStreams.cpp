#include "AppIntegrationsStreams.h"

#include "capture/StreamSettings.h"
#include "log/Logger.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/RoomAccess.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

namespace {

class RoomStreams : public AppIntegrationsStreams {
public:
    explicit RoomStreams(std::weak_ptr<LiveRoom> room) : room_(std::move(room)) {}

    bool IsStreamStartAllowed(Halvoren::StreamType type) override
    {
        const auto room = room_.lock();
        if (!room)
            return false;
        const auto access = room->GetRoomAccess();
        if (access && access->UserIsViewerOnly())
            return false;
        return !IsStreamTypeBeingCaptured(type);
    }
    std::string StartOutgoingStream(const Halvoren::StreamSettings& settings) override
    {
        const auto room = room_.lock();
        if (!room)
            return {};
        const std::string id = settings.GenerateStreamID(room->GetUserID()).ToString(true);
        return Halvoren::VideoRoom::Instance()->StartOutgoingStream(settings, id) ? id : std::string();
    }
    void StopOutgoingStream(const std::string& streamId) override
    {
        Halvoren::VideoRoom::Instance()->StopOutgoingStream(streamId);
    }
    void StopAllStreamsOfType(Halvoren::StreamType type) override
    {
        Halvoren::VideoRoom::Instance()->StopAllStreamsOfType(type);
    }
    bool IsStreamTypeBeingCaptured(Halvoren::StreamType type) override
    {
        return Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager()->IsStreamTypeBeingCaptured(
            type, Halvoren::DAMIntegrationType{});
    }
    void ShowNDIModal() override
    {
        if (const auto room = room_.lock())
            room->ShowNDIModal();
    }

private:
    std::weak_ptr<LiveRoom> room_;
};

} // namespace

std::unique_ptr<AppIntegrationsStreams> MakeRoomStreams(std::weak_ptr<LiveRoom> room)
{
    return std::make_unique<RoomStreams>(std::move(room));
}
