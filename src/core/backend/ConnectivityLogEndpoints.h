#pragma once

#include <optional>
#include <string>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/model/StatsWatermarkEntities.h"

namespace Halvoren::Backend {

// Participants' connection records.
class ConnectivityLogEndpoints : protected virtual BackendRequests {
public:
    QFuture<void> SendParticipantConnectivityLog(const std::string& roomId, const ConnectivityStatsEntity& stats);
    // Nothing when the service holds no usable record for the stream.
    QFuture<std::optional<ConnectivityStatsEntity>> GetParticipantConnectivityLog(const std::string& roomId,
                                                                                const std::string& streamId);

protected:
    ConnectivityLogEndpoints() = default;
    ~ConnectivityLogEndpoints() = default;
};

} // namespace Halvoren::Backend
