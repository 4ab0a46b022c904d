#pragma once

#include <string>
#include <vector>

#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/model/StatsWatermarkEntities.h"

namespace Halvoren::Backend {

// A room's forensic watermark images.
class WatermarkEndpoints : protected virtual BackendRequests {
public:
    // In the service's order.
    QFuture<std::vector<WatermarkEntity>> GetWatermarks(const std::string& roomId);

protected:
    WatermarkEndpoints() = default;
    ~WatermarkEndpoints() = default;
};

} // namespace Halvoren::Backend
