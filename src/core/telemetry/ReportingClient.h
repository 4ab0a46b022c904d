#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Our own crash and error reporting client: the calls the program makes of one, with everything
// kept on this machine. Captured events that pass the before-send check are recorded (and logged),
// not sent; a fatal signal leaves a report beside the logs that the next start puts in the
// diagnostics report queue. Any thread; one mutex guards the recorded state.
namespace Halvoren::Telemetry {

struct ReportingEvent {
    std::string level = "error";
    std::string logger;
    std::string message;
    std::vector<std::string> fingerprint;
};

struct ReportingUser {
    std::string id;
    std::string email;
    std::string username;
    std::string ipAddress;
};

struct ReportingScope {
    std::map<std::string, std::string> tags;
    std::map<std::string, nlohmann::json> contexts;
    std::vector<std::string> attachments;
};

struct ReportingOptions {
    std::string dsn;
    std::string release;
    std::string environment;
    bool enableAppHangTracking = true;
    bool enableAsyncStackTraces = false;
    size_t maxAttachmentSize = 0;
    // Returns the event to send it, nothing to drop it.
    std::function<std::optional<ReportingEvent>(ReportingEvent)> beforeSend;
};

class ReportingClient {
public:
    static ReportingClient& Instance();

    // Arms the fatal-signal handler, and queues the report a crash of the previous run left.
    void Start(ReportingOptions options);
    void ConfigureScope(const std::function<void(ReportingScope&)>& configure);
    void SetUser(std::optional<ReportingUser> user);
    void CaptureEvent(ReportingEvent event);
    // Disarms the handler; a run that ends here leaves no crash report.
    void Close();

    // What was recorded, for the diagnostic console and tests.
    bool Started() const;
    ReportingOptions Options() const;
    ReportingScope Scope() const;
    std::optional<ReportingUser> User() const;
    std::vector<ReportingEvent> RecordedEvents() const;
    // Called with the operation's name ("SetUser", ...) on the caller's thread as each call starts.
    void SetCallObserver(std::function<void(const char*)> observer);

private:
    void Observe(const char* call);

    void QueuePreviousCrash();

    mutable std::mutex mutex_;
    bool started_ = false;
    ReportingOptions options_;
    ReportingScope scope_;
    std::optional<ReportingUser> user_;
    std::vector<ReportingEvent> recorded_;
    std::function<void(const char*)> observer_;
};

} // namespace Halvoren::Telemetry
