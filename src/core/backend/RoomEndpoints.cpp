// Rooms, the dashboard, room access by link and the room's connection information.
#include "backend/RoomEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;

// The hash is escaped as one path segment, so a slash inside it cannot select another route. As
// Parse runs in a continuation, what it throws (status other than 200, or no readable "data"
// object) is stored in the returned future rather than thrown at the caller.
QFuture<RoomAccessEntity> RoomEndpoints::GetRoomAccessByHash(const std::string& hash)
{
    return httpClient_->Get(GetAdminApiUrl("rooms/byHash/" + EscapePathSegment(hash) + "/access"), {}, {})
        .then(kSync, Parse<RoomAccessEntity>);
}

QFuture<std::vector<DashboardRoomEntity>> RoomEndpoints::GetDashboardRooms()
{
    // An element the entity cannot be created from is dropped without failing the list: three
    // elements with one unreadable give two rooms. An empty array gives an empty vector, while a
    // missing or non-array "data" fails the future.
    return httpClient_->Get(GetAdminApiUrl("dashboard/me/rooms"), {}, {})
        .then(kSync, ParseArray<DashboardRoomEntity>);
}

QFuture<RoomEntity> RoomEndpoints::GetRoomByID(const std::string& roomId)
{
    return httpClient_->Get(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId)), {}, {}).then(kSync, Parse<RoomEntity>);
}

QFuture<DashboardRoomEntity> RoomEndpoints::CreateRoom(const std::string& creditAssignmentId,
                                                          const std::string& roomName, bool isPublic)
{
    const QJsonObject body{{"creditAssignmentId", QString::fromStdString(creditAssignmentId)},
                           {"public", isPublic},
                           {"roomName", QString::fromStdString(roomName)}};
    // The reply is read as the dashboard's form of a room, not as the RoomEntity that GetRoomByID
    // returns.
    return httpClient_->Post(GetAdminApiUrl("rooms/"), {}, Body(body)).then(kSync, Parse<DashboardRoomEntity>);
}

QFuture<void> RoomEndpoints::EditRoom(const std::string& roomId, const std::string& displayName, bool isPublic)
{
    // The edit body names the same properties as creation in snake case.
    const QJsonObject body{{"display_name", QString::fromStdString(displayName)}, {"is_public", isPublic}};
    // Validate looks for an "errors" key and the status, not for "data", so a 200 with an empty
    // body counts as success.
    return httpClient_->Patch(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId)), {}, Body(body))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> RoomEndpoints::DeleteRoom(const std::string& roomId)
{
    return httpClient_->Delete(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId)), {}, {}, std::nullopt)
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> RoomEndpoints::RemoveRoomFromDashboard(const std::string& roomId)
{
    // The suffix is what separates this from DeleteRoom: the same DELETE without it would address
    // the room itself.
    return httpClient_
        ->Delete(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/remove-from-dashboard"), {}, {}, std::nullopt)
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<RoomConnectionInfo> RoomEndpoints::GetRoomConnectionInfo(const std::string& roomId)
{
    // The second continuation runs only if Parse returned an entity; a failure skips it and
    // reaches the caller unchanged. A reply that leaves out isOnPrem becomes false, so
    // SidecarEndpoints will treat that room as a cloud room.
    return httpClient_->Get(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/server"), {}, {})
        .then(kSync, Parse<RoomConnectionInfoEntity>)
        .then(kSync, [](const RoomConnectionInfoEntity& entity) {
            return RoomConnectionInfo{entity.isOnPrem.value_or(false), entity.signalingUrl};
        });
}

QFuture<void> RoomEndpoints::ClaimMediaParticipant(const std::string& roomId, const std::string& participantId)
{
    // Claim, renewal and withdrawal share this path and body and differ only in the verb: POST,
    // PATCH and DELETE.
    return httpClient_
        ->Post(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/mediaParticipants"), {},
               Body(QJsonObject{{"participantId", QString::fromStdString(participantId)}}))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> RoomEndpoints::RenewMediaParticipant(const std::string& roomId, const std::string& participantId)
{
    // A lapsed claim's 404 fails the future through Validate, and the caller then has to claim
    // again; nothing here falls back to a POST.
    return httpClient_
        ->Patch(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/mediaParticipants"), {},
                Body(QJsonObject{{"participantId", QString::fromStdString(participantId)}}))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> RoomEndpoints::WithdrawMediaParticipant(const std::string& roomId, const std::string& participantId)
{
    // The participant is named in the body, not in the path, so this DELETE has to carry one,
    // unlike DeleteRoom.
    return httpClient_
        ->Delete(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/mediaParticipants"), {}, {},
                 Body(QJsonObject{{"participantId", QString::fromStdString(participantId)}}))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<std::vector<MediaParticipantEntity>> RoomEndpoints::GetMediaParticipants(const std::string& roomId)
{
    // A room without claims, sent as an empty array, gives an empty vector and not a failure.
    return httpClient_->Get(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/mediaParticipants"), {}, {})
        .then(kSync, ParseArray<MediaParticipantEntity>);
}

} // namespace Halvoren::Backend
