// The failure reports' context as the application keeps it: host and configured user from the saved
// connection information, no user after the tokens change, one report for a room entry failing twice.
#include <QObject>
#include <gtest/gtest.h>

#include "TelemetryContext.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "config/ConnectionInfo.h"
#include "room/RoomEnvironment.h"
#include "telemetry/ReportingClient.h"
#include "telemetry/Telemetry.h"

using namespace Halvoren;
using Telemetry::ReportingClient;

namespace {

// As the application starts: the client running and the context followed.
void StartFollowing(QObject& context)
{
    Telemetry::Init();
    FollowTelemetryContext(&context);
}

void SaveHost(const std::string& host)
{
    Configuration::ConnectionInfo info;
    info.hostname = host;
    info.port = "443";
    Backend::BackendAPIService::Instance()->SaveConnectionInfo(info, true);
}

} // namespace

TEST(TelemetryContext, ARoomEntryFailingAgainIsReportedOnceOnProduction)
{
    struct Case {
        std::string host;
        // Events recorded after each failure in turn.
        std::vector<size_t> recorded;
    };
    const std::string& production = Telemetry::TelemetryEventManager::ProductionHostname();
    // In this order: away from production the counter stays at zero for the production case.
    const Case cases[] = {
        {"staging." + production, {0, 0, 0}},
        {production, {0, 1, 1, 1}},
    };
    QObject context;
    StartFollowing(context);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        SaveHost(c.host);
        for (size_t i = 0; i < c.recorded.size(); ++i) {
            RoomEnvironment::ReportRoomEntryFailure();
            EXPECT_EQ(ReportingClient::Instance().RecordedEvents().size(), c.recorded[i]) << "failure " << i + 1;
        }
    }
    const auto events = ReportingClient::Instance().RecordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].logger, "enterRoom");
    EXPECT_EQ(events[0].message, "Room Failure");
}

TEST(TelemetryContext, TheUserIsTheConfiguredOneUntilTheTokensChange)
{
    Configuration::SetPropertyString(Configuration::EmailConfigKey, "ana@example.invalid");
    Configuration::SetPropertyString(Configuration::DisplayNameConfigKey, "Ana");
    QObject context;
    StartFollowing(context);
    SaveHost("staging.example.invalid");
    auto user = ReportingClient::Instance().User();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "");
    EXPECT_EQ(user->email, "ana@example.invalid");
    EXPECT_EQ(user->username, "Ana");

    Backend::Auth0CredentialsEntity credentials;
    credentials.accessToken = "token";
    Backend::BackendAPIService::Instance()->GetAuthProvider()->SetAuthTokens(credentials, false);
    EXPECT_FALSE(ReportingClient::Instance().User());
}
