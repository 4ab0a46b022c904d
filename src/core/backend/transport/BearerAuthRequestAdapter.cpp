/*
 * Holds at most one header, the bearer token, and sets it on each request it adapts; with an empty
 * token it leaves the request's headers as they were.
 */
#include "backend/transport/BearerAuthRequestAdapter.h"

#include <QNetworkRequest>

#include "backend/transport/HttpHelpers.h"

namespace Halvoren::HTTP {

void BearerAuthRequestAdapter::SetAccessToken(const std::string& token)
{
    headers_.clear();
    if (!token.empty())
        headers_["Authorization"] = "Bearer " + token;
}

void BearerAuthRequestAdapter::Adapt(QNetworkRequest& request)
{
    for (const auto& header : GetRawHeaders(headers_))
        request.setRawHeader(header.name, header.value);
}

} // namespace Halvoren::HTTP
