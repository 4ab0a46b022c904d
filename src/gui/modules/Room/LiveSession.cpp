#include "modules/Room/LiveSession.h"

#include "modules/Room/StreamItem.h"

bool LiveSession::IsStreamTypeBeingCaptured(StreamRoom& room, Halvoren::StreamType type,
                                            Halvoren::DAMIntegrationType integration)
{
    for (const auto& item : room.GetStreams()) {
        if (!item || item->GetStreamType() != type)
            continue;
        if (type != Halvoren::StreamType::DAM) {
            if (item->GetStreamDirection() == Halvoren::StreamDirection::Outgoing)
                return true;
            continue;
        }
        if (room.HasDAMStream(item->GetKey(), integration) && room.IsStreamOwnedByUser(item->GetID()))
            return true;
    }
    return false;
}
