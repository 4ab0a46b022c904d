/*
 * Keeps the reporting state in memory behind one mutex and passes a previous run's crash to the
 * diagnostics storage. Start stores the options, queues the old crash report and only then arms
 * the crash handler. Captured events go through the beforeSend hook and, if kept, into the
 * recorded list. Public operations announce themselves to an observer before they take the mutex,
 * and the readers return copies.
 */
#include "telemetry/ReportingClient.h"

#include <csignal>
#include <cstring>

#include "config/JsonReading.h"
#include "diagnostics/Report.h"
#include "diagnostics/Storage.h"
#include "log/Logger.h"
#include "telemetry/CrashHandler.h"

namespace Halvoren::Telemetry {
namespace {

constexpr char kCategory[] = "Telemetry";

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

} // namespace

ReportingClient& ReportingClient::Instance()
{
    static ReportingClient client;
    return client;
}

void ReportingClient::SetCallObserver(std::function<void(const char*)> observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ReportingClient::Observe(const char* call)
{
    std::function<void(const char*)> observer;
    {
        // The observer is copied under the lock and called outside it. It may therefore query the
        // client, which would deadlock on this non-recursive mutex otherwise.
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer)
        observer(call);
}

void ReportingClient::Start(ReportingOptions options)
{
    Observe("Start");
    {
        std::lock_guard lock(mutex_);
        options_ = std::move(options);
        started_ = true;
    }
    // The order matters: the options are already stored because this step asks beforeSend, and
    // arming comes afterwards because it empties the file read here.
    QueuePreviousCrash();
    // Failure to arm is not fatal; the client stays started and still records events.
    if (!CrashHandler::Arm())
        LOG(Logger::Warning, kCategory, "Crashes of this run will not be reported");
}

void ReportingClient::QueuePreviousCrash()
{
    const auto crash = CrashHandler::TakePreviousReport();
    if (!crash)
        return;
    ReportingEvent event;
    event.logger = "crash";
    event.message = Diagnostics::ErrorCodeToString(Diagnostics::ApplicationCrashed);
    std::function<std::optional<ReportingEvent>(ReportingEvent)> beforeSend;
    {
        std::lock_guard lock(mutex_);
        beforeSend = options_.beforeSend;
    }
    // The hook gets a copy and only its yes or no counts here. The report file is already gone, so
    // a refusal discards the crash for good.
    if (beforeSend && !beforeSend(event)) {
        LOG(Logger::Info, kCategory, "Dropped the report of the previous run's crash (signal %d)", crash->signal);
        return;
    }
    nlohmann::json report = nlohmann::json::parse(
        Diagnostics::Report::CreateReport(Diagnostics::ApplicationCrashed, nullptr), nullptr, false);
    // strsignal may return null, which cannot become a JSON string, hence the empty fallback
    // below.
    const char* name = strsignal(crash->signal);
    report["payload"]["crash"] = {{"signal", crash->signal}, {"name", name ? name : ""}, {"time", crash->time}};
    Diagnostics::Storage storage;
    storage.Init();
    const long long id = storage.Insert(JsonReading::Dump(report), false);
    // Zero means the insert failed; the event is then not recorded either, so recorded_ lists only
    // crashes that were queued.
    if (id == 0) {
        LOG(Logger::Error, kCategory, "Could not queue the report of the previous run's crash");
        return;
    }
    LOG(Logger::Info, kCategory, "Queued the report of the previous run's crash (signal %d) as #%lld", crash->signal,
        id);
    std::lock_guard lock(mutex_);
    recorded_.push_back(std::move(event));
}

void ReportingClient::ConfigureScope(const std::function<void(ReportingScope&)>& configure)
{
    Observe("ConfigureScope");
    std::lock_guard lock(mutex_);
    // Runs with mutex_ held, so the callback must not call back into the client.
    configure(scope_);
}

void ReportingClient::SetUser(std::optional<ReportingUser> user)
{
    Observe("SetUser");
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
}

void ReportingClient::CaptureEvent(ReportingEvent event)
{
    Observe("CaptureEvent");
    std::function<std::optional<ReportingEvent>(ReportingEvent)> beforeSend;
    {
        std::lock_guard lock(mutex_);
        // Events before Start or after Close are ignored without a log line.
        if (!started_)
            return;
        beforeSend = options_.beforeSend;
    }
    // The check runs outside the lock: it reads the configuration, which has locks of its own.
    std::optional<ReportingEvent> kept = beforeSend ? beforeSend(std::move(event)) : std::move(event);
    if (!kept) {
        LOG(Logger::Info, kCategory, "Error report dropped");
        return;
    }
    LOG(Logger::Info, kCategory, "Error report recorded: %s \"%s\" [%s]", kept->logger.c_str(),
        kept->message.c_str(), Joined(kept->fingerprint).c_str());
    std::lock_guard lock(mutex_);
    // What is stored is the event the hook returned, which may differ from the one passed in.
    recorded_.push_back(std::move(*kept));
}

void ReportingClient::Close()
{
    Observe("Close");
    // Disarmed before the mutex is taken. Options, scope, user and recorded events stay readable
    // after closing.
    CrashHandler::Disarm();
    std::lock_guard lock(mutex_);
    started_ = false;
}

bool ReportingClient::Started() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

ReportingOptions ReportingClient::Options() const
{
    std::lock_guard lock(mutex_);
    return options_;
}

ReportingScope ReportingClient::Scope() const
{
    std::lock_guard lock(mutex_);
    return scope_;
}

std::optional<ReportingUser> ReportingClient::User() const
{
    std::lock_guard lock(mutex_);
    return user_;
}

std::vector<ReportingEvent> ReportingClient::RecordedEvents() const
{
    std::lock_guard lock(mutex_);
    return recorded_;
}

} // namespace Halvoren::Telemetry
