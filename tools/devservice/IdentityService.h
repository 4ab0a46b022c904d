#pragma once

#include <chrono>
#include <map>
#include <string>

#include "DevServiceStore.h"
#include "support/FakeService.h"

namespace Halvoren::DevService {

// The identity service's sign-in for development: an authorisation code with PKCE (S256 only) to a
// redirect on this machine's loopback. GET /authorize shows a local page where the user names
// themselves (an e-mail address; no password, nothing is sent anywhere); its form posts back to
// /authorize, which redirects to the client's loopback address with a single-use code, or with
// "access_denied" when cancelled. POST /oauth/token trades the code and its verifier, or a refresh
// token, for the tokens the service's API takes. Codes live in memory for ten minutes.
class IdentityService {
public:
    explicit IdentityService(Store& store) : store(store) {}

    // The answer when the request is the identity service's, nothing otherwise.
    std::optional<Test::FakeResponse> Answer(const Test::ReceivedRequest& request);

private:
    struct PendingCode {
        std::string accountId;
        std::string challenge;
        std::string redirectUri;
        std::string clientId;
        std::chrono::steady_clock::time_point expires;
    };

    Test::FakeResponse Page(const Test::ReceivedRequest& request);
    Test::FakeResponse Decide(const Test::ReceivedRequest& request);
    Test::FakeResponse Token(const Test::ReceivedRequest& request);

    Store& store;
    std::map<std::string, PendingCode> codes;
};

} // namespace Halvoren::DevService
