// What a room's client writes to its log file while the service and Janus are gone: each server's
// absence once, then once a minute with the count of attempts, and its return once; nothing for every
// retry, which keeps its own pace. The outage log's clock is moved on a minute at a time: the minutes
// are counted by the clock the code reads, however slowly the retries come.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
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
// Named: the test programs compile several test files as one unit.
namespace ServiceOutageLogTesting {

using namespace std::chrono_literals;

constexpr auto kReportInterval = 1min;

// The outage log's clock: the steady clock, moved on by the test.
std::atomic<long long> clockAheadMs {0};
OutageLog::Clock::time_point MovedClock()
{
    return OutageLog::Clock::now() + std::chrono::milliseconds(clockAheadMs.load());
}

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

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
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

// The attempts and seconds of each of the server's outage reports, in order.
std::vector<std::pair<int, int>> Reports(const std::string& text, const std::string& server)
{
    std::vector<std::pair<int, int>> reports;
    const std::regex line(server + R"( is still unreachable: (\d+) attempts in (\d+) s)");
    for (std::sregex_iterator at(text.begin(), text.end(), line), end; at != end; ++at)
        reports.emplace_back(std::stoi((*at)[1]), std::stoi((*at)[2]));
    return reports;
}

class ServiceOutageLogTest : public JanusSuite<ServiceOutageLogTest> {
protected:
    static void SetUpTestSuite()
    {
        JanusSuite::SetUpTestSuite();
        TrustTestCertificateAuthority();
        OutageLog::SetReportIntervalForTesting(kReportInterval);
        OutageLog::SetClockForTesting(&MovedClock);
    }
    static void TearDownTestSuite()
    {
        OutageLog::SetClockForTesting(nullptr);
        JanusSuite::TearDownTestSuite();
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
    const auto servers = {mediaServer, theService};
    LogTail whole;
    server->Kill();
    StopService();
    // The connections' loss is told as it happens; then every attempt fails alike.
    ASSERT_TRUE(WaitFor([&] {
        const std::string text = whole.Text();
        return CountOf(text, mediaServer + " is unreachable: ") > 0 && CountOf(text, theService + " is unreachable: ") > 0;
    }, 15000)) << JoinedLines(ComplaintLines(whole.Text()));
    LogTail steady;
    const auto reportsOf = [&](const std::string& name) { return CountOf(whole.Text(), name + " is still unreachable: "); };
    // Each server's next two failed attempts, whatever their pace.
    const auto twoMoreAttempts = [&] {
        std::vector<int> before;
        for (const auto& name : servers)
            before.push_back(OutageLog::Of(name)->Attempts());
        return WaitFor([&] {
            size_t i = 0;
            for (const auto& name : servers)
                if (OutageLog::Of(name)->Attempts() < before[i++] + 2)
                    return false;
            return true;
        }, 30000);
    };
    // Within a minute, retries report nothing; the first to fail after it reports, once.
    constexpr size_t kMinutes = 3;
    for (size_t minute = 1; minute <= kMinutes; ++minute) {
        SCOPED_TRACE(minute);
        ASSERT_TRUE(twoMoreAttempts());
        for (const auto& name : servers)
            ASSERT_EQ(reportsOf(name), minute - 1) << name << "\n" << JoinedLines(ComplaintLines(whole.Text()));
        clockAheadMs += std::chrono::milliseconds(kReportInterval).count();
        EXPECT_TRUE(WaitFor([&] { return reportsOf(mediaServer) == minute && reportsOf(theService) == minute; }, 30000))
            << JoinedLines(ComplaintLines(whole.Text()));
    }
    ASSERT_TRUE(twoMoreAttempts());
    const std::string outage = whole.Text();
    const auto retries = ComplaintLines(steady.Text());
    const auto outageAttempts = [&](const std::string& name) { return OutageLog::Of(name)->Attempts(); };
    const int mediaAttemptsGone = outageAttempts(mediaServer);
    const int serviceAttemptsGone = outageAttempts(theService);

    ASSERT_TRUE(server->Start()) << server->LogText();
    StartService();
    EXPECT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 2; }, 15000)) << whole.Text();
    EXPECT_TRUE(WaitFor([&] { return channel.IsConnected(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return AttemptsBeforeReturn(whole.Text(), theService).first > 0; }, 10000));
    const std::string all = whole.Text();

    for (const auto& name : servers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CountOf(outage, name + " is unreachable: "), 1u) << JoinedLines(ComplaintLines(outage));
        // One report a minute, each with the attempts and the time since the first failure so far.
        const auto reports = Reports(outage, name);
        ASSERT_EQ(reports.size(), kMinutes) << JoinedLines(ComplaintLines(outage));
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_GE(reports[i].second, 60 * int(i + 1)) << i;
            EXPECT_LT(reports[i].second, 60 * int(i + 2)) << i;
            if (i > 0) {
                EXPECT_GE(reports[i].first, reports[i - 1].first + 2) << i;
            }
        }
        EXPECT_EQ(CountOf(all, name + " is reachable again"), 1u);
    }
    // Beside those reports, the retries wrote nothing at all to the file.
    std::vector<std::string> others;
    for (const auto& line : retries)
        if (line.find(" is still unreachable: ") == std::string::npos)
            others.push_back(line);
    EXPECT_TRUE(others.empty()) << others.size() << " lines:\n" << JoinedLines(others);

    // Reconnection kept its pace: the room every half second, the service's channels every few seconds
    // (slower in the sanitizer build), over the outage's time by the steady clock.
    const int movedSeconds = 60 * int(kMinutes);
    const auto [mediaAttempts, mediaSeconds] = AttemptsBeforeReturn(all, mediaServer);
    EXPECT_GE(mediaAttempts, mediaAttemptsGone) << all;
    EXPECT_GE(mediaSeconds, movedSeconds);
    EXPECT_GE(mediaAttempts * TimeScale(), (mediaSeconds - movedSeconds) * 3 / 2) << all;
    const auto [serviceAttempts, serviceSeconds] = AttemptsBeforeReturn(all, theService);
    EXPECT_GE(serviceAttempts, serviceAttemptsGone) << all;
    EXPECT_GE(serviceSeconds, movedSeconds);
    EXPECT_GE(serviceAttempts * TimeScale(), (serviceSeconds - movedSeconds) / 3) << all;

    connection->Disconnect();
    connection->Terminate();
}

} // namespace ServiceOutageLogTesting
} // namespace Halvoren::Test
