#pragma once

#include <mutex>
#include <random>
#include <string>

// The kinds of user-visible failure that are reported when they repeat.
enum EventType : int {
    DashboardEvent = 0,
    LoginEvent = 1,
    EnterRoomEvent = 2,
};

// Crash and error reporting: starts and stops the reporting client, gives it the context of a
// report (backend host, user, room, build), and reports the second failure in a row of a kind, once
// per kind and run, while the backend is the production one. "disableTelemetry", read when a report
// would leave, drops every report, crash reports included. One mutex serialises these calls.
namespace Halvoren::Telemetry {

void Init();
void Close();
void ProcessEvent(EventType type, bool success);
void SetUpUserContext(const std::string& userId, const std::string& email, const std::string& userName);
void ClearUserContext();
void SetUpHostContext(const std::string& host, int port);
void SetUpRoomContext(const std::string& roomHash, const std::string& roomName, const std::string& organizationId);

// The mutex every call above holds while it uses the client.
std::mutex& ClientMutex();

// Counts consecutive failures per kind; the caller holds the telemetry mutex.
class TelemetryEventManager {
public:
    static void Init();
    // Ten characters, each digit once, in random order.
    static std::string GenerateRandomStringOfNumbers();
    // True when this outcome is the one to report.
    static bool AddAttempt(EventType type, bool success);
    static const char* GetEventLogger(EventType type);
    static const char* GetEventMessage(EventType type);
    static void SetHostname(const std::string& host);
    static const std::string& ProductionHostname();

private:
    static inline std::mt19937 randomEngine;
    static inline int dashboardAttempt = 0;
    static inline int loginAttempt = 0;
    static inline int enterRoomAttempt = 0;
    static constexpr int DASHBOARD_ATTEMPT_LIMIT = 2;
    static constexpr int LOGIN_ATTEMPT_LIMIT = 2;
    static constexpr int ENTER_ROOM_ATTEMPT_LIMIT = 2;
    static inline std::string hostname;
};

} // namespace Halvoren::Telemetry
