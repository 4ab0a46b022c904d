#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

class QJsonObject;
class QString;

namespace Halvoren::Backend {

// The rights the service grants the signed-in user; the client only reads them to decide what it
// offers. AdminPortalView is no per-room right: it only sets canViewAdminPortal.
enum class BackendPermission : std::int32_t {
    ChatList = 1,
    ChatWrite = 2,
    ChatDelete = 3,
    ChatDownload = 4,
    NoteList = 5,
    NoteWrite = 6,
    NoteDelete = 7,
    NoteDownload = 8,
    SessionList = 9,
    SessionWatch = 10,
    SessionCreate = 11,
    SessionDelete = 12,
    InviteList = 13,
    InviteCreate = 14,
    InviteDelete = 15,
    DeviceAttach = 16,
    RoomUpdate = 17,
    RoomDelete = 18,
    Kick = 19,
    MuteAll = 20,
    DoNotDisturb = 21,
    Join = 22,
    DrawingClearAll = 23,
    AdminPortalView = 24,
};

// The key under which the service sends a right ("room:chat:list"), "unknown" for other values.
QString PermissionToPayloadKey(BackendPermission permission);

// Rights room by room. A right sent with "rooms": "*" holds in every room: it goes to
// allRoomsPermissions, and only that right does.
struct PermissionsEntity {
    std::set<BackendPermission> allRoomsPermissions;
    bool canViewAdminPortal = false;
    std::unordered_map<std::string, std::set<BackendPermission>> permissionsByRoom;

    // Never empty: an object without any known right gives a record without rights.
    static std::optional<PermissionsEntity> Create(const QJsonObject& object);

    bool HasPermissionForRoom(const std::string& roomId, BackendPermission permission) const;
    // The rights in one room: those named for it and those granted for all rooms.
    std::set<BackendPermission> PermissionsForRoom(const std::string& roomId) const;

    bool operator==(const PermissionsEntity&) const = default;
};

} // namespace Halvoren::Backend
