/*
 * Connects the application to the reporting client: it sets the client up, describes user, host
 * and room to it, and turns repeated failures into events. The free functions take one mutex for
 * their whole duration, which also protects the counters, host name and random engine of
 * TelemetryEventManager. ProcessEvent asks AddAttempt whether an outcome is worth reporting and
 * captures an event only then. SetUpHostContext must have supplied the production host name before
 * any attempt is counted.
 */
#include "telemetry/Telemetry.h"

#include "telemetry/TelemetryStamp.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"
#include "telemetry/ReportingClient.h"

namespace Halvoren::Telemetry {
namespace {

// Taken before the client's own mutex, which the client locks inside its calls. It is not
// recursive, so code holding it through ClientMutex must not call the functions below that lock
// it.
std::mutex telemetryMutex;

ReportingClient& Client()
{
    return ReportingClient::Instance();
}

} // namespace

std::mutex& ClientMutex()
{
    return telemetryMutex;
}

void Init()
{
    std::lock_guard lock(telemetryMutex);
    ReportingOptions options;
    options.dsn = HALVOREN_TELEMETRY_DSN;
    // Appended piece by piece: GCC 12 warns wrongly about chained literal concatenations.
    options.release = "halvoren-studio@";
    options.release.append(HALVOREN_VERSION).append("+").append(HALVOREN_COMMIT9);
    options.environment = "production";
    options.enableAppHangTracking = false;
    options.enableAsyncStackTraces = true;
    options.maxAttachmentSize = 20971520;
    // Asks the configuration for each event instead of once here. Start also applies it to a crash
    // left by the previous run, so the configuration must be usable before Init is called.
    options.beforeSend = [](ReportingEvent event) -> std::optional<ReportingEvent> {
        if (Configuration::GetPropertyBool(Configuration::DisableTelemetryConfigKey, false))
            return std::nullopt;
        return event;
    };
    Client().Start(std::move(options));
    const std::string logFile = Logger::GetLogFilePath();
    // Capturing the local path by reference is fine because ConfigureScope runs the callback
    // before it returns.
    Client().ConfigureScope([&logFile](ReportingScope& scope) {
        scope.tags["commit"] = HALVOREN_FULL_COMMIT;
        scope.tags["branch"] = HALVOREN_BRANCH;
        if (!logFile.empty())
            scope.attachments.push_back(logFile);
        scope.contexts["browser"] = {{"name", "Halvoren Studio"}, {"version", Diagnostics::GetAppVersion()}};
    });
    TelemetryEventManager::Init();
}

void Close()
{
    std::lock_guard lock(telemetryMutex);
    Client().Close();
}

void ProcessEvent(EventType type, bool success)
{
    std::lock_guard lock(telemetryMutex);
    // Successes must be passed in too, since they reset the failure count. Most outcomes end here
    // without an event.
    if (!TelemetryEventManager::AddAttempt(type, success))
        return;
    ReportingEvent event;
    event.logger = TelemetryEventManager::GetEventLogger(type);
    event.message = TelemetryEventManager::GetEventMessage(type);
    event.fingerprint = {TelemetryEventManager::GenerateRandomStringOfNumbers()};
    Client().CaptureEvent(std::move(event));
}

void SetUpUserContext(const std::string& userId, const std::string& email, const std::string& userName)
{
    std::lock_guard lock(telemetryMutex);
    // An empty email or name falls back to the configured one; the user id has no fallback. The
    // resolved texts go to both the user record and the tags, so the two agree.
    const std::string emailText =
        !email.empty() ? email : Configuration::GetPropertyString(Configuration::EmailConfigKey, "");
    const std::string nameText =
        !userName.empty() ? userName : Configuration::GetPropertyString(Configuration::DisplayNameConfigKey, "");
    Client().SetUser(ReportingUser {userId, emailText, nameText, "{{auto}}"});
    Client().ConfigureScope([&](ReportingScope& scope) {
        scope.tags["email"] = emailText;
        scope.tags["username"] = nameText;
    });
}

void ClearUserContext()
{
    // Under the mutex like every other call into the client, so a clear cannot interleave with a
    // user being set.
    std::lock_guard lock(telemetryMutex);
    Client().SetUser(std::nullopt);
}

void SetUpHostContext(const std::string& host, int port)
{
    std::lock_guard lock(telemetryMutex);
    // This name decides whether AddAttempt counts anything, so it has to be set before outcomes
    // are processed.
    TelemetryEventManager::SetHostname(host);
    Client().ConfigureScope([&](ReportingScope& scope) {
        scope.contexts["host"] = {{"name", host}, {"port", port}};
        scope.tags["host"] = host;
    });
}

void SetUpRoomContext(const std::string& roomHash, const std::string& roomName, const std::string& organizationId)
{
    std::lock_guard lock(telemetryMutex);
    Client().ConfigureScope([&](ReportingScope& scope) {
        // Assigning by key replaces the previous room's values, so a room change needs no clearing
        // first.
        scope.contexts["room"] = {{"name", roomName}, {"hash", roomHash}, {"organization", organizationId}};
        scope.tags["roomHash"] = roomHash;
        scope.tags["roomName"] = roomName;
        scope.tags["organization"] = organizationId;
    });
}

void TelemetryEventManager::Init()
{
    // An unseeded std::mt19937 would produce the same sequence in every run.
    randomEngine.seed(static_cast<std::mt19937::result_type>(time(nullptr)));
}

std::string TelemetryEventManager::GenerateRandomStringOfNumbers()
{
    std::string digits = "0123456789";
    // Shuffling yields a permutation such as "3071948265": ten characters, each digit once,
    // possibly with a leading zero, so treat it as text.
    std::shuffle(digits.begin(), digits.end(), randomEngine);
    return digits;
}

// Returns true exactly when a failure brings its counter up to the limit. With a limit of 3, the
// first two failures return false, the third true and later ones false. A success in between
// starts the count again, but once the limit is reached even a success no longer resets it.
bool TelemetryEventManager::AddAttempt(EventType type, bool success)
{
    // The comparison is exact, so a different spelling or letter case of the host leaves the
    // counters untouched.
    if (hostname != ProductionHostname())
        return false;
    // Dashboard is the starting choice, so a type without a branch below would share its counter
    // and limit.
    int* counter = &dashboardAttempt;
    int limit = DASHBOARD_ATTEMPT_LIMIT;
    if (type == EnterRoomEvent) {
        counter = &enterRoomAttempt;
        limit = ENTER_ROOM_ATTEMPT_LIMIT;
    } else if (type == LoginEvent) {
        counter = &loginAttempt;
        limit = LOGIN_ATTEMPT_LIMIT;
    }
    // A kind that was reported stays quiet until the next run.
    if (*counter >= limit)
        return false;
    if (success) {
        *counter = 0;
        return false;
    }
    return ++*counter == limit;
}

const char* TelemetryEventManager::GetEventLogger(EventType type)
{
    switch (type) {
    case DashboardEvent: return "dashboard";
    case LoginEvent: return "login";
    case EnterRoomEvent: return "enterRoom";
    }
    // Reached only by a value outside the three enumerators. With no default label, compilers can
    // warn when a new event type lacks a case.
    return "unknown";
}

const char* TelemetryEventManager::GetEventMessage(EventType type)
{
    switch (type) {
    case DashboardEvent: return "Dashboard Failure";
    case LoginEvent: return "Login Failure";
    case EnterRoomEvent: return "Room Failure";
    }
    return "Unknown";
}

void TelemetryEventManager::SetHostname(const std::string& host)
{
    hostname = host;
}

const std::string& TelemetryEventManager::ProductionHostname()
{
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid for callers.
    static const std::string host = HALVOREN_PRODUCTION_HOSTNAME;
    return host;
}

} // namespace Halvoren::Telemetry
