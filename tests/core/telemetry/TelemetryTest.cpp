#include <future>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "diagnostics/Storage.h"
#include "support/LogTail.h"
#include "telemetry/CrashHandler.h"
#include "telemetry/ReportingClient.h"
#include "telemetry/Telemetry.h"

using nlohmann::json;
using namespace Halvoren::Telemetry;

extern char** environ;

namespace {

ReportingClient& Client()
{
    return ReportingClient::Instance();
}

const std::string& Production()
{
    return TelemetryEventManager::ProductionHostname();
}

void Outcomes(EventType type, const std::string& outcomes)
{
    for (char outcome : outcomes)
        ProcessEvent(type, outcome == 'S');
}

// Runs the crashing program in this test's home; its wait status.
int RunChild(const char* mode)
{
    std::string path = HALVOREN_TELEMETRY_CRASH_CHILD;
    char* argv[] = {path.data(), const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0) << path;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

std::map<long long, std::string> QueuedReports()
{
    Halvoren::Diagnostics::Storage storage;
    storage.Init();
    std::map<long long, std::string> rows;
    storage.GetAll(rows);
    return rows;
}

} // namespace

TEST(Telemetry, RepeatedFailuresAreReportedOncePerKindOnProduction)
{
    Init();
    struct Case {
        std::string host;
        EventType type;
        std::string outcomes;
        std::vector<std::string> reported; // logger names
    };
    const Case cases[] = {
        {"", DashboardEvent, "FFF", {}},
        {"staging." + Production(), DashboardEvent, "FFFF", {}},
        // A prefix of the production name is another host.
        {Production().substr(0, Production().size() - 1), LoginEvent, "FF", {}},
        {Production(), EnterRoomEvent, "FSF", {}},
        {Production(), LoginEvent, "FFF", {"login"}},
        // Reported once: neither success nor failure re-arms the kind.
        {Production(), LoginEvent, "SFF", {}},
        // The failures counted away from production do not count here.
        {Production(), DashboardEvent, "F", {}},
        {Production(), EnterRoomEvent, "F", {"enterRoom"}},
        {Production(), static_cast<EventType>(7), "F", {"unknown"}},
        {Production(), DashboardEvent, "FF", {}},
    };
    size_t seen = 0;
    int row = 0;
    for (const Case& c : cases) {
        SetUpHostContext(c.host, 443);
        Outcomes(c.type, c.outcomes);
        const auto events = Client().RecordedEvents();
        std::vector<std::string> loggers;
        for (size_t i = seen; i < events.size(); ++i)
            loggers.push_back(events[i].logger);
        EXPECT_EQ(loggers, c.reported) << "row " << row;
        seen = events.size();
        ++row;
    }
    const auto events = Client().RecordedEvents();
    ASSERT_EQ(events.size(), 3u);
    // An unknown kind counts on the dashboard's counter and reports under a name of its own.
    const std::pair<const char*, const char*> expected[] = {
        {"login", "Login Failure"}, {"enterRoom", "Room Failure"}, {"unknown", "Unknown"}};
    std::set<std::string> fingerprints;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].logger, expected[i].first);
        EXPECT_EQ(events[i].message, expected[i].second);
        EXPECT_EQ(events[i].level, "error");
        ASSERT_EQ(events[i].fingerprint.size(), 1u);
        std::string digits = events[i].fingerprint[0];
        fingerprints.insert(digits);
        std::sort(digits.begin(), digits.end());
        EXPECT_EQ(digits, "0123456789");
    }
    EXPECT_EQ(fingerprints.size(), 3u);
    EXPECT_STREQ(TelemetryEventManager::GetEventLogger(static_cast<EventType>(7)), "unknown");
    EXPECT_STREQ(TelemetryEventManager::GetEventMessage(static_cast<EventType>(-1)), "Unknown");
}

TEST(Telemetry, DisableTelemetryIsReadWhenAReportLeaves)
{
    using Halvoren::Configuration::SetPropertyBool;
    SetPropertyBool("disableTelemetry", false);
    Init();
    SetUpHostContext(Production(), 443);
    SetPropertyBool("disableTelemetry", true);
    Outcomes(LoginEvent, "FF");
    EXPECT_TRUE(Client().RecordedEvents().empty());
    SetPropertyBool("disableTelemetry", false);
    Outcomes(EnterRoomEvent, "FF");
    ASSERT_EQ(Client().RecordedEvents().size(), 1u);
    EXPECT_EQ(Client().RecordedEvents()[0].logger, "enterRoom");
}

TEST(Telemetry, ClientOptionsAndContexts)
{
    using Halvoren::Configuration::SetPropertyString;
    Init();
    const ReportingOptions options = Client().Options();
    EXPECT_TRUE(std::regex_match(options.release, std::regex(R"(halvoren-studio@[0-9.]+\+[0-9a-f]{9})")))
        << options.release;
    EXPECT_EQ(options.environment, "production");
    EXPECT_FALSE(options.enableAppHangTracking);
    EXPECT_TRUE(options.enableAsyncStackTraces);
    EXPECT_EQ(options.maxAttachmentSize, 20971520u);
    EXPECT_TRUE(std::regex_match(options.dsn, std::regex(R"(https://[0-9a-f]{32}@[^/]+/[0-9]+)"))) << options.dsn;
    ReportingScope scope = Client().Scope();
    EXPECT_TRUE(std::regex_match(scope.tags["commit"], std::regex("[0-9a-f]{40}"))) << scope.tags["commit"];
    EXPECT_FALSE(scope.tags["branch"].empty());
    EXPECT_EQ(scope.contexts["browser"].at("name"), "Halvoren Studio");

    // (e-mail, name passed; e-mail and name settings; user's e-mail and name)
    const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*> users[] = {
        {"a@example.org", "Ann", "set@example.org", "Setting", "a@example.org", "Ann"},
        {"", "", "set@example.org", "Setting", "set@example.org", "Setting"},
        {"", "Bo", "", "", "", "Bo"},
    };
    for (const auto& [email, name, emailSetting, nameSetting, wantEmail, wantName] : users) {
        SetPropertyString("email", emailSetting);
        SetPropertyString("displayName", nameSetting);
        SetUpUserContext("", email, name);
        const auto user = Client().User();
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->email, wantEmail);
        EXPECT_EQ(user->username, wantName);
        EXPECT_EQ(user->ipAddress, "{{auto}}");
        scope = Client().Scope();
        EXPECT_EQ(scope.tags["email"], wantEmail);
        EXPECT_EQ(scope.tags["username"], wantName);
    }

    SetUpHostContext("backend.test", 8443);
    SetUpRoomContext("hash-1", "Grading \"B\"", "org-9");
    scope = Client().Scope();
    EXPECT_EQ(scope.contexts["host"], (json {{"name", "backend.test"}, {"port", 8443}}));
    EXPECT_EQ(scope.contexts["room"], (json {{"name", "Grading \"B\""}, {"hash", "hash-1"}, {"organization", "org-9"}}));
    EXPECT_EQ(scope.tags["host"], "backend.test");
    EXPECT_EQ(scope.tags["roomName"], "Grading \"B\"");
    EXPECT_EQ(scope.tags["organization"], "org-9");
}

TEST(Telemetry, EveryClientCallHoldsTheMutex)
{
    Init();
    std::vector<std::string> calls;
    Client().SetCallObserver([&calls](const char* call) {
        // Another thread cannot take the mutex while a call into the client runs.
        const bool free = std::async(std::launch::async, [] {
                              if (!ClientMutex().try_lock())
                                  return false;
                              ClientMutex().unlock();
                              return true;
                          }).get();
        EXPECT_FALSE(free) << call;
        calls.push_back(call);
    });
    SetUpUserContext("", "a@example.org", "Ann");
    ClearUserContext();
    SetUpHostContext(Production(), 443);
    SetUpRoomContext("h", "r", "o");
    Outcomes(DashboardEvent, "FF");
    Close();
    Client().SetCallObserver({});
    EXPECT_EQ(calls, (std::vector<std::string> {"SetUser", "ConfigureScope", "SetUser", "ConfigureScope",
                                                 "ConfigureScope", "CaptureEvent", "Close"}));
    EXPECT_FALSE(Client().User().has_value());
}

TEST(Telemetry, ACrashIsQueuedByTheNextStart)
{
    using Halvoren::Configuration::SetPropertyBool;
    // (how the child ends, its signal (0: a clean exit), whether disableTelemetry is set at the next
    // start, whether a report is queued)
    const std::tuple<const char*, int, bool, bool> runs[] = {
        {"segv", SIGSEGV, false, true},
        {"abort", SIGABRT, false, true},
        {"clean", 0, false, false},
        {"segv", SIGSEGV, true, false},
    };
    size_t queued = 0;
    for (const auto& [mode, signal, disabled, reported] : runs) {
        SetPropertyBool("disableTelemetry", false);
        const int status = RunChild(mode);
        if (signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << mode << " " << status;
            EXPECT_EQ(WTERMSIG(status), signal) << mode;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << mode;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        SetPropertyBool("disableTelemetry", disabled);
        Init();
        const auto rows = QueuedReports();
        if (reported) {
            ASSERT_EQ(rows.size(), queued + 1) << mode;
            const json report = json::parse(rows.rbegin()->second);
            EXPECT_EQ(report.at("errorCode"), "Application crashed");
            EXPECT_EQ(report.at("payload").at("crash").at("signal"), signal);
            EXPECT_TRUE(report.at("payload").contains("app"));
            queued = rows.size();
        } else {
            EXPECT_EQ(rows.size(), queued) << mode;
        }
        // Taken once: a second start queues nothing more.
        Close();
        Init();
        EXPECT_EQ(QueuedReports().size(), queued) << mode;
        Close();
    }
}

TEST(Telemetry, AnUnreadableCrashReportIsDropped)
{
    const std::string path = CrashHandler::ReportPath();
    ASSERT_FALSE(path.empty());
    for (const char* content : {"garbage", "signal x\ntime 1\n", "signal -3\ntime 5\n", "\x01\x02"}) {
        FILE* file = fopen(path.c_str(), "w");
        ASSERT_TRUE(file);
        fputs(content, file);
        fclose(file);
        Halvoren::Test::LogTail log;
        Init();
        Close();
        EXPECT_TRUE(log.Contains("Dropped an unreadable crash report")) << content;
        EXPECT_TRUE(QueuedReports().empty());
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}
