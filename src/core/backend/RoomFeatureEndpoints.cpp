// What rooms and organisations may do, and the signed-in account's rights room by room.
#include "backend/RoomFeatureEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::kSync;

// Yields the same type as GetFeaturesByRoomID, so callers can handle both answers alike; only the
// path differs.
QFuture<RoomAccessEntity::FeaturesResponse> RoomFeatureEndpoints::GetFeaturesByOrganizationID(
    const std::string& organizationId)
{
    return httpClient_->Get(GetAdminApiUrl("organizations/" + EscapePathSegment(organizationId) + "/features"), {}, {})
        .then(kSync, Parse<RoomAccessEntity::FeaturesResponse>);
}

QFuture<RoomAccessEntity::FeaturesResponse> RoomFeatureEndpoints::GetFeaturesByRoomID(const std::string& roomId)
{
    // Parse needs "data" to be an object; a 200 without one fails the future instead of giving an
    // empty feature set.
    return httpClient_->Get(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/features"), {}, {})
        .then(kSync, Parse<RoomAccessEntity::FeaturesResponse>);
}

QFuture<PermissionsEntity> RoomFeatureEndpoints::GetPermissions()
{
    // Takes no room or account: the path names "me", and one reply is read as a single entity.
    return httpClient_->Get(GetAdminApiUrl("permissions/me"), {}, {}).then(kSync, Parse<PermissionsEntity>);
}

} // namespace Halvoren::Backend
