#pragma once

#include <string>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/model/PermissionsEntity.h"
#include "backend/model/RoomAccessEntity.h"

namespace Halvoren::Backend {

// What a room or an organisation's rooms may do, and what the account may do room by room.
class RoomFeatureEndpoints : protected virtual BackendRequests {
public:
    QFuture<RoomAccessEntity::FeaturesResponse> GetFeaturesByOrganizationID(const std::string& organizationId);
    QFuture<RoomAccessEntity::FeaturesResponse> GetFeaturesByRoomID(const std::string& roomId);
    QFuture<PermissionsEntity> GetPermissions();

protected:
    RoomFeatureEndpoints() = default;
    ~RoomFeatureEndpoints() = default;
};

} // namespace Halvoren::Backend
