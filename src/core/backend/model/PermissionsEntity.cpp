#include "backend/model/PermissionsEntity.h"

#include <array>

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

namespace {

constexpr std::array<const char*, 24> kPayloadKeys = {
    "room:chat:list",     "room:chat:write",    "room:chat:delete",   "room:chat:download",
    "room:note:list",     "room:note:write",    "room:note:delete",   "room:note:download",
    "room:session:list",  "room:session:watch", "room:session:create", "room:session:delete",
    "room:invite:list",   "room:invite:create", "room:invite:delete", "room:device:attach",
    "room:update",        "room:delete",        "room:kick",          "room:mute_all",
    "room:dnd",           "room:join",          "room:drawing:clear_all", "adminportal:view",
};

} // namespace

QString PermissionToPayloadKey(BackendPermission permission)
{
    const auto value = static_cast<std::int32_t>(permission);
    if (value < 1 || value > static_cast<std::int32_t>(kPayloadKeys.size())) {
        return QStringLiteral("unknown");
    }
    return QLatin1String(kPayloadKeys[static_cast<std::size_t>(value - 1)]);
}

std::optional<PermissionsEntity> PermissionsEntity::Create(const QJsonObject& object)
{
    PermissionsEntity entity;
    for (std::int32_t value = 1; value <= static_cast<std::int32_t>(kPayloadKeys.size()); ++value) {
        const auto permission = static_cast<BackendPermission>(value);
        const QJsonValue grant = Json::Value(object, kPayloadKeys[static_cast<std::size_t>(value - 1)]);
        if (!grant.isObject()) {
            continue;
        }
        if (permission == BackendPermission::AdminPortalView) {
            entity.canViewAdminPortal = true;
            continue;
        }
        const QJsonValue rooms = Json::Value(grant.toObject(), "rooms");
        if (rooms.isString() && rooms.toString() == QLatin1String("*")) {
            entity.allRoomsPermissions.insert(permission);
            continue;
        }
        for (const QJsonValue& room : rooms.toArray()) {
            if (room.isString()) {
                entity.permissionsByRoom[room.toString().toStdString()].insert(permission);
            }
        }
    }
    return entity;
}

bool PermissionsEntity::HasPermissionForRoom(const std::string& roomId, BackendPermission permission) const
{
    if (allRoomsPermissions.contains(permission)) {
        return true;
    }
    const auto room = permissionsByRoom.find(roomId);
    return room != permissionsByRoom.end() && room->second.contains(permission);
}

std::set<BackendPermission> PermissionsEntity::PermissionsForRoom(const std::string& roomId) const
{
    std::set<BackendPermission> permissions = allRoomsPermissions;
    if (const auto room = permissionsByRoom.find(roomId); room != permissionsByRoom.end()) {
        permissions.insert(room->second.begin(), room->second.end());
    }
    return permissions;
}

} // namespace Halvoren::Backend
