#include <QUrl>
#include <gtest/gtest.h>

#include "backend/Auth0Service.h"
#include "backend/Deployment.h"
#include "log/Logger.h"
#include "support/LogTail.h"

using namespace Halvoren::Backend;

TEST(Auth0Environment, HostSelectsEnvironment)
{
    Auth0Service service;
    struct Case {
        std::string host;
        std::string domain; // empty: no environment, the previous one stays
    };
    const std::vector<Case> cases = {
        {"api.halvoren.studio", "login.halvoren.studio"},
        {"eu.api.halvoren.studio", ""},
        {"api.halvoren.studio.", ""},
        {"API.halvoren.studio", ""},
        {".staging.halvoren.studio", "login-staging.halvoren.studio"},
        {"room7.staging.halvoren.studio", "login-staging.halvoren.studio"},
        {"xstaging.halvoren.studio", ""},
        {"a.qa.halvoren.studio", "login-qa.halvoren.studio"},
        {"feature-x.dev.halvoren.studio", "login-dev.halvoren.studio"},
        {"127.0.0.1", ""},
    };
    EXPECT_EQ(service.GetRedirectURI(), "https:///ios/studio.halvoren.HalvorenStudio/callback");
    std::string previous;
    for (const auto& c : cases) {
        Halvoren::Test::LogTail log;
        service.SetUp(c.host);
        const std::string expected = c.domain.empty() ? previous : c.domain;
        EXPECT_EQ(service.domain, expected) << c.host;
        EXPECT_EQ(log.Contains("No Auth0 client ID or domain for " + c.host), c.domain.empty()) << c.host;
        previous = service.domain;
    }
    service.SetUp("api.halvoren.studio");
    EXPECT_EQ(service.clientID, "Wd5nJq9TbKx3ReMv7YsGc2PhZu8LfA4i");
    service.SetUp("x.dev.halvoren.studio");
    EXPECT_EQ(service.clientID, "Hy6cVr1BmXs8QeKw3ZdNp7GtLa2UjF9o");
    EXPECT_EQ(service.GetRedirectURI(), "https://login-dev.halvoren.studio/ios/studio.halvoren.HalvorenStudio/callback");
}

TEST(Auth0Environment, AuthorizationCodeOfCallbackLinks)
{
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Debug);
    struct Case {
        const char* url;
        std::string code;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"https://login.halvoren.studio/ios/studio.halvoren.HalvorenStudio/callback?code=abc&state=1", "abc", true},
        {"halvoren://x/ios/studio.halvoren.HalvorenStudio/callback?code=a%20b", "a b", true},
        {"https://login.halvoren.studio/ios/studio.halvoren.HalvorenStudio/callback?code=", "", true},
        {"https://login.halvoren.studio/ios/studio.halvoren.HalvorenStudio/callback?state=1", "", false},
        {"https://login.halvoren.studio/other?code=abc", "", false},
        {"https://login.halvoren.studio/IOS/studio.halvoren.HalvorenStudio/callback?code=abc", "", false},
    };
    for (const auto& c : cases) {
        Halvoren::Test::LogTail log;
        EXPECT_EQ(Auth0Service::ParseAuthorizationCode(QUrl(c.url)), c.code) << c.url;
        EXPECT_EQ(log.Contains("Found authorization code in URL"), c.logged) << c.url;
    }
}
