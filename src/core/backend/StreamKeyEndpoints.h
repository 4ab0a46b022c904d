#pragma once

#include <optional>
#include <string>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/model/RecordingEntities.h"
#include "backend/model/StatsWatermarkEntities.h"

namespace Halvoren::Backend {

// The account's stream key and a room's broadcast-software configuration. A key is a credential:
// it travels only in a header or a body.
class StreamKeyEndpoints : protected virtual BackendRequests {
public:
    QFuture<std::string> CreateStreamKey();
    QFuture<std::optional<std::string>> GetCurrentStreamKey();
    // Creates a key only when the account holds none.
    QFuture<std::string> GetOrCreateStreamKey();
    QFuture<StreamConfigEntity> GetKLTStreamConfig(const std::string& roomId);
    QFuture<StreamKeyInfoEntity> GetStreamKeyInfo(const std::string& streamKey);

protected:
    StreamKeyEndpoints() = default;
    ~StreamKeyEndpoints() = default;
};

} // namespace Halvoren::Backend
