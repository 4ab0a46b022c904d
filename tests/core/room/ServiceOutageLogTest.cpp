// What a room's client writes to its log file while the service and Janus are gone: each server's
// absence once, then once a minute (here every 3 s) with the count of attempts, and its return once;
// nothing for every retry, which keeps its own pace.
#include <gtest/gtest.h>

#include <regex>

#include <QElapsedTimer>
#include <QTest>
#include <sstream>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/ModerationService.h"
#include "config/Configuration.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "core/room/FakeRoomDelegate.h"
#include "log/Logger.h"
#include "log/OutageLog.h"
#include "room/ConnectivityStatsClient.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "support/FakeModeration.h"
#include "support/FakeService.h"
#include "support/JanusSuite.h"
#include "support/LogTail.h"
#include "support/TimeScale.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

using namespace std::chrono_literals;

constexpr auto kOutageReportInterval = 3s;

// The lines of a log text that go in at error or warning level.
std::vector<std::string> ComplaintLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.find(Logger::LevelTag(Logger::Error)) != std::string::npos ||
            line.find(Logger::LevelTag(Logger::Warning)) != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// The failed attempts and seconds the server's return line names; {0, 0} when there is none.
std::pair<int, int> AttemptsBeforeReturn(const std::string& text, const std::string& server)
{
    std::smatch match;
    const std::regex line(server + R"( is reachable again, after (\d+) failed attempts in (\d+) s)");
    if (!std::regex_search(text, match, line))
        return {0, 0};
    return {std::stoi(match[1]), std::stoi(match[2])};
}

class ServiceOutageLogTest : public JanusSuite<ServiceOutageLogTest> {
protected:
    static void SetUpTestSuite()
    {
        JanusSuite::SetUpTestSuite();
        TrustTestCertificateAuthority();
        OutageLog::SetReportIntervalForTesting(kOutageReportInterval);
    }

    void SetUp() override
    {
        JanusSuite::SetUp();
        // What the log file takes when nobody asked for more.
        Logger::SetFileLogLevel(Logger::Info);
        service = std::make_unique<FakeService>(GetTestCertificates(), port);
        port = service->Port();
        moderation = std::make_unique<FakeModeration>(*service);
        service->SetFallback([](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject {}); });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", service->PortText());
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials("outage-access"), false);
    }

    void StopService()
    {
        moderation.reset();
        service.reset();
    }
    void StartService()
    {
        service = std::make_unique<FakeService>(GetTestCertificates(), port);
        moderation = std::make_unique<FakeModeration>(*service);
        service->SetFallback([](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject {}); });
    }

    quint16 port = 0;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FakeModeration> moderation;
};

TEST_F(ServiceOutageLogTest, WhileTheServiceAndJanusAreGoneTheLogSaysSoOnceAMinuteAndWhenTheyAreBack)
{
    const std::string roomId = "4701";
    auto delegate = std::make_shared<FakeRoomDelegate>(roomId, "olga", "7b2d1f8a-3c4e-4d5f-8a6b-olga|olga");
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = server->Url();
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = roomId;
    auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate, serverParameters, parameters,
                                                            false, SubscriptionOptions());
    connection->Init();
    ASSERT_TRUE(connection->Connect());
    Backend::ModerationService channel(roomId);
    Backend::ConnectivityStatsClient stats(roomId, "olga");
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }, 15000));
    ASSERT_TRUE(WaitFor([&] { return channel.IsConnected(); }));

    const std::string mediaServer = "Media server at " + server->Url();
    const std::string theService = "Service at 127.0.0.1:" + std::to_string(port);
    LogTail whole;
    server->Kill();
    StopService();
    QElapsedTimer gone;
    gone.start();
    // The connections' loss is told as it happens; then every attempt fails alike.
    QTest::qWait(ScaledMs(3000));
    LogTail steady;
    QTest::qWait(10000);
    const std::string outage = whole.Text();
    const auto outageSeconds = gone.elapsed() / 1000;
    const auto retries = ComplaintLines(steady.Text());

    ASSERT_TRUE(server->Start()) << server->LogText();
    StartService();
    EXPECT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 2; }, 15000)) << whole.Text();
    EXPECT_TRUE(WaitFor([&] { return channel.IsConnected(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return AttemptsBeforeReturn(whole.Text(), theService).first > 0; }, 10000));
    const std::string all = whole.Text();
    const auto CountOf = [](const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };

    for (const auto& name : {mediaServer, theService}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CountOf(outage, name + " is unreachable: "), 1u) << JoinedLines(ComplaintLines(outage));
        // One report per interval of the outage, which the service's channels find two seconds after the room.
        const auto reports = static_cast<long long>(CountOf(outage, name + " is still unreachable: "));
        const long long intervals = outageSeconds / kOutageReportInterval.count();
        EXPECT_GE(reports, intervals - 2) << JoinedLines(ComplaintLines(outage));
        EXPECT_LE(reports, intervals) << JoinedLines(ComplaintLines(outage));
        EXPECT_EQ(CountOf(all, name + " is reachable again"), 1u);
    }
    // Beside those reports, the retries wrote nothing at all to the file.
    std::vector<std::string> others;
    for (const auto& line : retries)
        if (line.find(" is still unreachable: ") == std::string::npos)
            others.push_back(line);
    EXPECT_TRUE(others.empty()) << others.size() << " lines in 10 s:\n" << JoinedLines(others);

    // Reconnection kept its pace: the room every half second, the service's channels every few seconds
    // (slower in the sanitizer build).
    const auto [mediaAttempts, mediaSeconds] = AttemptsBeforeReturn(all, mediaServer);
    EXPECT_GE(mediaSeconds, 12);
    EXPECT_GE(mediaAttempts * TimeScale(), mediaSeconds * 3 / 2) << all;
    const auto [serviceAttempts, serviceSeconds] = AttemptsBeforeReturn(all, theService);
    EXPECT_GE(serviceSeconds, 10);
    EXPECT_GE(serviceAttempts * TimeScale(), serviceSeconds / 3) << all;

    connection->Disconnect();
    connection->Terminate();
}

} // namespace
} // namespace Halvoren::Test
