#pragma once

#include <string>
#include <vector>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/RoomConnectionInfo.h"
#include "backend/model/RoomAccessEntity.h"
#include "backend/model/RoomEntities.h"

namespace Halvoren::Backend {

// Rooms, the dashboard, room access by link, and where a room's media server is.
class RoomEndpoints : protected virtual BackendRequests {
public:
    QFuture<RoomAccessEntity> GetRoomAccessByHash(const std::string& hash);
    QFuture<std::vector<DashboardRoomEntity>> GetDashboardRooms();
    QFuture<RoomEntity> GetRoomByID(const std::string& roomId);
    QFuture<DashboardRoomEntity> CreateRoom(const std::string& creditAssignmentId, const std::string& roomName,
                                            bool isPublic);
    QFuture<void> EditRoom(const std::string& roomId, const std::string& displayName, bool isPublic);
    QFuture<void> DeleteRoom(const std::string& roomId);
    QFuture<void> RemoveRoomFromDashboard(const std::string& roomId);
    // Where the room's media server is; awaited before a room connects.
    QFuture<RoomConnectionInfo> GetRoomConnectionInfo(const std::string& roomId);
    // Which account publishes which participant of the room's media server: this account claims its
    // own participant (once it is in the room under it), renews the claim while it stays (a claim
    // not renewed for a minute lapses, so a client that ended without leaving is not vouched for
    // long), withdraws it when it leaves, and reads everybody's claims. A renewal keeps the claim;
    // one that lapsed is not found (404) and is claimed anew.
    QFuture<void> ClaimMediaParticipant(const std::string& roomId, const std::string& participantId);
    QFuture<void> RenewMediaParticipant(const std::string& roomId, const std::string& participantId);
    QFuture<void> WithdrawMediaParticipant(const std::string& roomId, const std::string& participantId);
    QFuture<std::vector<MediaParticipantEntity>> GetMediaParticipants(const std::string& roomId);

protected:
    RoomEndpoints() = default;
    ~RoomEndpoints() = default;
};

} // namespace Halvoren::Backend
