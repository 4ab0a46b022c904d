#pragma once

#include <string>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/SidecarType.h"
#include "backend/model/RecordingEntities.h"

namespace Halvoren::Backend {

class RoomEndpoints;

// A room's cloud sidecars; refused for on-premises rooms, except the destroy by stream key. Where
// a room's media server runs comes from the room endpoints.
class SidecarEndpoints : protected virtual BackendRequests {
public:
    QFuture<SidecarEntity> StartSidecar(const std::string& roomId, SidecarType type);
    QFuture<SidecarEntity> GetSidecar(const std::string& roomId, const std::string& sidecarId);
    QFuture<void> ConfigureSidecar(const std::string& roomId, const std::string& sidecarId);
    QFuture<SidecarListEntity> ListSidecars(const std::string& roomId);
    QFuture<bool> IsSidecarsLimitReached(const std::string& roomId);
    QFuture<void> DestroyAllSidecars(const std::string& roomId);
    QFuture<void> DestroySidecar(const std::string& roomId, const std::string& sidecarId);
    QFuture<void> DestroySidecarWithStreamKey(const std::string& sidecarId, const std::string& streamKey);

protected:
    // `rooms` outlives this (both are parts of the one service).
    explicit SidecarEndpoints(RoomEndpoints& rooms) : rooms_(rooms) {}
    ~SidecarEndpoints() = default;

private:
    RoomEndpoints& rooms_;
};

} // namespace Halvoren::Backend
