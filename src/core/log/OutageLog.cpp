/*
 * Condenses repeated connection failures into a few log lines: ConnectionAttempts decides whether
 * an attempt counts, and the OutageLog shared under the server's name decides whether a line is
 * due. Opening has to come first, because without a record Connected and Ended report nothing. The
 * failure count is what marks an outage: above zero the server is taken as gone, and Reached sets
 * it back to zero.
 */
#include "log/OutageLog.h"

#include <atomic>
#include <map>

namespace Halvoren {

namespace {

const char* kCategory = "Network";

std::atomic<long long> reportIntervalMs {60'000};
std::atomic<OutageLog::Clock::time_point (*)()> outageClock {&OutageLog::Clock::now};

OutageLog::Clock::time_point Now()
{
    return outageClock.load()();
}

long long SecondsSince(OutageLog::Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::seconds>(Now() - start).count();
}

} // namespace

std::shared_ptr<OutageLog> OutageLog::Of(const std::string& server)
{
    static std::mutex recordsMutex;
    static std::map<std::string, std::shared_ptr<OutageLog>> records;
    std::lock_guard lock(recordsMutex);
    // A new name gets a null entry here, which the next step fills while the lock is still held.
    auto& record = records[server];
    if (!record)
        record = std::make_shared<OutageLog>(server);
    return record;
}

OutageLog::OutageLog(std::string server) : server_(std::move(server)) {}

void OutageLog::SetReportIntervalForTesting(std::chrono::milliseconds interval)
{
    reportIntervalMs = interval.count();
}

void OutageLog::SetClockForTesting(Clock::time_point (*now)())
{
    outageClock = now ? now : &Clock::now;
}

void OutageLog::AttemptFailed(const std::string& reason)
{
    std::lock_guard lock(mutex_);
    const auto now = Now();
    if (attempts_++ == 0) {
        since_ = lastReport_ = now;
        LOG(Logger::Warning, kCategory, "%s is unreachable: %s", server_.c_str(), reason.c_str());
        return;
    }
    // At the default interval, failures at 0, 30 and 60 s write lines at 0 and 60 s, the second
    // saying 3 attempts in 60 s.
    if (now - lastReport_ < std::chrono::milliseconds(reportIntervalMs.load()))
        return;
    lastReport_ = now;
    LOG(Logger::Warning, kCategory, "%s is still unreachable: %d attempts in %lld s, the last: %s", server_.c_str(),
        attempts_, SecondsSince(since_), reason.c_str());
}

void OutageLog::Reached()
{
    std::lock_guard lock(mutex_);
    if (attempts_ == 0)
        return;
    LOG(Logger::Info, kCategory, "%s is reachable again, after %d failed attempts in %lld s", server_.c_str(),
        attempts_, SecondsSince(since_));
    attempts_ = 0;
}

bool OutageLog::Unreachable() const
{
    std::lock_guard lock(mutex_);
    return attempts_ > 0;
}

int OutageLog::Attempts() const
{
    std::lock_guard lock(mutex_);
    return attempts_;
}

Logger::Level OutageLog::AttemptLevel(Logger::Level usual) const
{
    // Unreachable locks mutex_, so this must not be called with it held.
    return Unreachable() ? Logger::Debug : usual;
}

void ConnectionAttempts::Opening(const std::string& server)
{
    outage_ = OutageLog::Of(server);
    connected_ = false;
    counted_ = false;
}

void ConnectionAttempts::Connected()
{
    connected_ = true;
    if (outage_)
        outage_->Reached();
}

void ConnectionAttempts::Ended(const std::string& reason)
{
    // An error followed by a close counts once, and losing an established connection is not a
    // failed attempt.
    if (connected_ || counted_ || !outage_)
        return;
    counted_ = true;
    outage_->AttemptFailed(reason);
}

Logger::Level ConnectionAttempts::Level(Logger::Level usual) const
{
    return outage_ ? outage_->AttemptLevel(usual) : usual;
}

bool ConnectionAttempts::ServerUnreachable() const
{
    return outage_ && outage_->Unreachable();
}

} // namespace Halvoren
