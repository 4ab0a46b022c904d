#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/AuthToken.h"

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

// An HTTP client on an access manager and cookie jar of its own, so a sidecar's cookies never mix
// with the backend's, whose request adapter puts the service's headers on every request. The token,
// if any, goes to the service's API and to the sidecar at `sidecarBase` (a room's sidecar acts for
// the signed-in user), but only when that address is https inside the service's own environment;
// otherwise the refusal is logged in `category` and its requests go without the token. Made on the
// thread that will use it.
std::shared_ptr<HTTP::Client> MakeSeparateClient(const std::optional<AuthToken>& token,
                                                 const std::string& sidecarBase = {},
                                                 const std::string& category = {});

} // namespace Halvoren::Backend
