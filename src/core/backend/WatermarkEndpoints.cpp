// The forensic-watermark endpoint of the backend service.
#include "backend/WatermarkEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

QFuture<std::vector<WatermarkEntity>> WatermarkEndpoints::GetWatermarks(const std::string& roomId)
{
    // Expired images are passed on too: the overlay decides when one is due for replacing.
    return httpClient_->Get(GetAdminApiUrl("rooms/" + EscapePathSegment(roomId) + "/watermarks"), {}, {})
        .then(Endpoints::kSync,
              [](const HTTP::Response& response) { return Parse<WatermarkListEntity, ErrorEntity>(response).watermarks; });
}

} // namespace Halvoren::Backend
