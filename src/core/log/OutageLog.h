#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "log/Logger.h"

namespace Halvoren {

// What the log says of a server that the clients of this process keep trying to reach while it is
// gone: one line when an attempt first fails, then one a minute with the count of attempts, and one
// when it answers again. In between, the lines of each attempt go at debug level: the clients retry
// every few hundred milliseconds for as long as the outage lasts, and the log files are kept for days.
// Every channel to one server (its WebSockets, its HTTP requests) shares the server's record.
// Threads: any; mutex guards the record.
class OutageLog {
public:
    using Clock = std::chrono::steady_clock;

    // The record of the server named, made at its first use and kept for the process's life. The
    // name is what the lines call it, so it carries no credential.
    static std::shared_ptr<OutageLog> Of(const std::string& server);

    explicit OutageLog(std::string server);

    // An attempt to reach the server got no answer, for the reason given.
    void AttemptFailed(const std::string& reason);
    // The server answered: the end of the outage, if one was going on.
    void Reached();
    bool Unreachable() const;
    // The failed attempts of the outage going on; 0 when the server answers.
    int Attempts() const;
    // The level of a line about one attempt: the usual one unless the server is known to be gone.
    Logger::Level AttemptLevel(Logger::Level usual) const;

    // A minute, unless a test shortens it.
    static void SetReportIntervalForTesting(std::chrono::milliseconds interval);
    // The clock the records read, which a test moves on to stand for a long outage; null for the
    // steady clock.
    static void SetClockForTesting(Clock::time_point (*now)());

private:
    const std::string server_;
    mutable std::mutex mutex_;
    int attempts_ = 0;
    Clock::time_point since_;
    Clock::time_point lastReport_;
};

// One channel's attempts to connect to a server (a WebSocket that reopens after each failure), as the
// server's outage log counts them: an attempt that ends before the channel connected counts once,
// however many ways the socket reports its end.
// Threads: the channel's; not locked (the outage log it shares is).
class ConnectionAttempts {
public:
    // A new attempt to reach the server named (OutageLog::Of).
    void Opening(const std::string& server);
    void Connected();
    // The attempt ended (an error or a close); counts it when it never connected.
    void Ended(const std::string& reason);
    // The level of a line about this channel's attempts: the usual one unless the server is gone.
    Logger::Level Level(Logger::Level usual) const;
    bool ServerUnreachable() const;

private:
    std::shared_ptr<OutageLog> outage_;
    bool connected_ = false;
    bool counted_ = false;
};

} // namespace Halvoren
