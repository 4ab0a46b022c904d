/*
 * Starts, stops and looks up a room's cloud recordings at the service, each call answering through
 * a QFuture instead of blocking.
 */
#pragma once

#include <string>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/model/RecordingEntities.h"

namespace Halvoren {
struct RecordingSettingsEntity;
}

namespace Halvoren::Backend {

// Cloud recordings of a room.
class RecordingEndpoints : protected virtual BackendRequests {
public:
    QFuture<void> StartRecording(const std::string& roomId, const std::string& recordingId,
                                 const RecordingSettingsEntity& settings);
    QFuture<void> StopRecording(const std::string& roomId);
    QFuture<RecordingEntity> GetInProgressRecording(const std::string& roomId);
    QFuture<RecordingEntity> GetRecording(const std::string& roomId, const std::string& recordingId);

protected:
    RecordingEndpoints() = default;
    // Protected and not virtual: the endpoints exist only as part of a derived class, and outside
    // code cannot delete one through this type.
    ~RecordingEndpoints() = default;
};

} // namespace Halvoren::Backend
