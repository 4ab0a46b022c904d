/*
 * Stands in for the platform part of sign-in in tests. The overrides turn their arguments into one
 * line of text with the verb first and pass it to a shared recorder, which keeps it and then hands
 * it to the script. A test can therefore check the order of calls in the list and choose its
 * answer by comparing text. A separate helper builds credentials for such answers.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/Auth0CredentialsEntity.h"
#include "backend/Auth0Delegate.h"

namespace Halvoren::Test {

// Plays the native side of sign-in: records every call as text and runs the test's script for it,
// which normally answers Auth0Service later from the event loop, as the shell does.
class ScriptedAuth0Delegate : public Backend::Auth0Delegate {
public:
    std::vector<std::string> calls;
    std::function<void(const std::string& call)> script;

    void Auth0UniversalLogin(const std::string& audience, const std::string& scope,
                             const std::optional<std::string>& loginHint) override
    {
        // A missing login hint is written as a marker, so it reads differently from an empty hint.
        Record("login " + audience + " " + scope + " " + loginHint.value_or("<sign-up>"));
    }
    void Auth0RenewCredentials(const std::string& refreshToken, const std::string& audience,
                               const std::string& scope) override
    {
        Record("renew " + refreshToken + " " + audience + " " + scope);
    }
    void Auth0VerifyMFA(const std::string& otp, const std::string& mfaToken) override
    {
        Record("verify " + otp + " " + mfaToken);
    }
    void Auth0LoadCredentials() override { Record("load"); }
    void Auth0StoreCredentials(const Backend::Auth0CredentialsEntity& credentials) override
    {
        Record("store " + credentials.accessToken);
    }
    void Auth0ClearCredentials() override { Record("clear"); }

private:
    void Record(const std::string& call)
    {
        // Stored before the script runs, so a script that looks at the list finds its own call
        // there as the last entry. With no script set, the call is only recorded.
        calls.push_back(call);
        if (script)
            script(call);
    }
};

inline Backend::Auth0CredentialsEntity MakeCredentials(const std::string& accessToken,
                                                       const std::string& idToken = "id-token",
                                                       std::optional<std::string> refreshToken = "refresh-token")
{
    // Expires one hour from now, so the credentials are still current when a test uses them. Pass
    // std::nullopt as the last argument for credentials without a refresh token.
    return {idToken, accessToken, QDateTime::currentDateTime().addSecs(3600), std::move(refreshToken)};
}

} // namespace Halvoren::Test
