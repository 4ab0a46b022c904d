#pragma once

#include <string>

#include "DevServiceStore.h"
#include "support/FakeService.h"

namespace Halvoren::DevService {

// The service's JSON API answered from a Store, installed as the fallback of an HTTPS server, so a
// test's own exact routes (scripted or stalled answers) still come first. Requests carry the
// account's token as a bearer token or in the sign-in cookie; without a known one, 401.
class Routes {
public:
    // signalingUrl: the media server every room's connection info names.
    Routes(Store& store, std::string signalingUrl);

    void Install(Test::FakeService& server);
    Test::FakeResponse Answer(const Test::ReceivedRequest& request);

private:
    Store& store;
    std::string signalingUrl;
};

} // namespace Halvoren::DevService
