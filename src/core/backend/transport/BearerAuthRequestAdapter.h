#pragma once

#include <string>

#include "backend/transport/RequestAdapter.h"
#include "backend/transport/Response.h"

namespace Halvoren::HTTP {

// Puts an RFC 6750 bearer token on every request. No lock: the token is set while no request is
// being adapted.
class BearerAuthRequestAdapter : public RequestAdapter {
public:
    void SetAccessToken(const std::string& token);
    void Adapt(QNetworkRequest& request) override;

private:
    StringMap headers_;
};

} // namespace Halvoren::HTTP
