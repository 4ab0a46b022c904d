#pragma once

#include <memory>
#include <optional>

#include "backend/AuthToken.h"

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

// An HTTP client on an access manager and cookie jar of its own, so a sidecar's cookies never mix
// with the backend's, whose request adapter puts the service's headers and the token (if any) on
// every request. Made on the thread that will use it.
std::shared_ptr<HTTP::Client> MakeSeparateClient(const std::optional<AuthToken>& token);

} // namespace Halvoren::Backend
